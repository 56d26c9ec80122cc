#pragma once

#include <QString>

#include <optional>

// A timecode as a count of frames from midnight, at a whole number of frames
// a second. A timecode with a drop-frame separator (';', '.' or ',' before
// the frames) is counted in drop-frame at multiples of 30 frames a second:
// the first frame numbers of every minute but each tenth are left out, so
// that the count keeps up with the clock at 29.97 and 59.94. At other rates
// there is nothing to leave out and it counts as non-drop. Pure.
namespace FrameTimecode {

struct Count {
    qint64 frames;
    bool isDropFrame;
};

// Nothing for an unreadable timecode or a rate that is not positive.
std::optional<Count> count(const QString& timecode, qint64 fps);

// The frame numbers left out at the start of every minute but each tenth: 2
// at 30, 4 at 60; none without drop-frame.
qint64 droppedPerMinute(qint64 fps, bool isDropFrame);

// The frames of 24 hours, after which timecode starts again at 00:00:00:00.
qint64 framesPerDay(qint64 fps, bool isDropFrame);

} // namespace FrameTimecode
