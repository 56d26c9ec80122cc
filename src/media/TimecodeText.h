#pragma once

#include "media/FrameRate.h"

#include <QString>

// SOURCE TC as drawtext draws it: a text whose expansions work out each
// frame's timecode from the frame's own time, so that it keeps to the clock
// on a variable-rate source and after a seek, where a counter that moves on
// by one a frame would not. Pure.
namespace TimecodeText {

// The text for a timecode that reads start on the source's first frame and
// counts at rate; offset added to a frame's time as the filters see it gives
// its time since the source's first frame. The count wraps at 24 hours. An
// unreadable start counts from 00:00:00:00.
QString expansion(const QString& start, const FrameRate& rate, double offset);

// What the drawn timecode looks like, for the layout to measure: the frame
// field takes as many digits as the rate's highest frame number needs (three
// from 101 frames a second), at least two.
QString shape(const QString& start, const FrameRate& rate);

} // namespace TimecodeText
