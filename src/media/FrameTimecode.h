#pragma once

#include <QString>

// Moving a timecode forward by a number of frames, counted exactly as
// drawtext counts them: a chunk that starts its counter with the result shows
// on its first frame what one uninterrupted counter would show there. A
// timecode with a drop-frame separator (';', '.' or ',' before the frames) is
// counted in drop-frame, which drawtext allows at multiples of 30. Pure.
namespace FrameTimecode {

// Unreadable timecodes, rates that are not positive, and drop-frame at other
// rates come back unchanged.
QString advance(const QString& timecode, qint64 frames, qint64 fps);

} // namespace FrameTimecode
