#pragma once

#include <QString>

class StopToken;

// The number of video frames in an encoded file, counted from its packets by
// ffprobe; 0 when the file holds no video or cannot be read.
qint64 countVideoFrames(const QString& path, const StopToken* stop);
