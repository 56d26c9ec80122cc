#pragma once

#include <QString>

// Moving a timecode forward by a number of frames, counted exactly as
// drawtext counts them: a chunk that starts its counter with the result shows
// on its first frame what one uninterrupted counter would show there. A
// timecode with a drop-frame separator (';', '.' or ',' before the frames) at
// a rate of 30 or a multiple of it is counted in drop-frame. Pure.
namespace FrameTimecode {

// Unreadable timecodes, and rates that are not positive, come back unchanged.
QString advance(const QString& timecode, qint64 frames, qint64 fps);

} // namespace FrameTimecode
