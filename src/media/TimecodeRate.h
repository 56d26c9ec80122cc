#pragma once

#include "media/FrameRate.h"
#include "media/ProbedMetadata.h"

// The rate a source's timecode counts at: the rate of its timecode track
// where it has one; else the rate of a constant-rate stream, so that every
// frame counts one on; else, for a variable rate, the standard rate nearest
// the rate its frames are spaced at. Never the average rate of a variable
// one: a phone file that drops a frame now and then would count too slowly
// for its clock. Pure.
namespace TimecodeRate {

FrameRate of(const ProbedMetadata& meta);

// Of the rates cameras record at (23.976, 24, 25, 29.97, 30, 48, 50, 59.94,
// 60, and 48 to 60 doubled up to four times for high-speed recording), the
// one nearest perSecond, by ratio.
FrameRate nearestStandard(double perSecond);

} // namespace TimecodeRate
