#pragma once

#include <QList>
#include <QString>

class StopToken;

// The frames of a file's first video stream, as the encode plan needs them.
namespace VideoFrames {

struct Frames {
    qint64 count = 0;
    // First frame's start, in seconds from the container's start (where a seek counts from).
    double start = 0.0;
    // Every frame's start, measured the same way, when they had to be read
    // one by one; empty when the container's header told all.
    QList<double> times;
};

// A constant-rate file whose container states its frame count is answered
// from its header at once; any other is read packet by packet (the whole
// file is read, not decoded). rateText is the stream's average rate.
Frames read(const QString& path, const QString& rateText, const StopToken* stop);

// The video frames of an encoded file, counted from its packets; 0 when it
// holds no video or cannot be read.
qint64 count(const QString& path, const StopToken* stop);


} // namespace VideoFrames
