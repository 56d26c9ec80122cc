#pragma once

#include <QList>
#include <QString>

class StopToken;

// The frames of a file's first video stream, as the encode plan needs them.
namespace VideoFrames {

struct Frames {
    // The frames a decoder presents: packets an edit list drops are not counted.
    qint64 count = 0;
    // First frame's start, in seconds from the container's start (where a seek counts from).
    double start = 0.0;
    // The container's start, in the file's own seconds.
    double containerStart = 0.0;
    // Every frame's start, measured like start, when the stream has no
    // constant rate; empty when the rate gives every frame's start.
    QList<double> times;
    // The frames, counted in presentation order, that a decoder can start from.
    QList<qint64> keyFrames;
};

// Reads the stream packet by packet (the whole file is read, not decoded):
// keyframes and the frames an edit list drops are only known from there.
// rateText is the stream's average rate.
Frames read(const QString& path, const QString& rateText, const StopToken* stop);

// The video frames of an encoded file, counted from its packets; 0 when it
// holds no video or cannot be read.
qint64 count(const QString& path, const StopToken* stop);


} // namespace VideoFrames
