#pragma once

#include "media/VideoFrames.h"

#include <QString>

#include <optional>

class StopToken;

// What the checks of a finished MP4 need of its picture stream, from the
// file's own movie box (MovieBox, SampleTables) instead of an ffprobe run
// that reads every packet: its frames and its length, as VideoFrames::summary
// reads them with ffprobe. Vouched for only where the tables hold together
// and every sample of every track lies inside the file, so that a file cut
// short by a full disk is never taken for whole; a file with no movie box, a
// fragmented one, more than one picture track, composition offsets below
// zero, or an edit list that leaves any frame out gives nothing, and is then
// asked of ffprobe.
namespace ProxyIndex {

// handedFolder: the descriptor path goes through, if it does (ProcessRunner).
std::optional<VideoFrames::Summary> summary(const QString& path, const StopToken* stop, int handedFolder = -1);

} // namespace ProxyIndex
