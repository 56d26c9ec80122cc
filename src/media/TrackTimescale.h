#pragma once

#include <QString>

#include <optional>

// The time scale of a proxy's picture track. MP4 stores each frame's time as
// 32-bit ticks from the track's start: left to itself the muxer counts in the
// encoder's time base, the source's own, and a fine one overflows on a long
// source (1/1000000 past 35 minutes, 1/90000 past 6.6 hours), which aborts
// the join. Pure.
namespace TrackTimescale {

// Nothing where the source's own time base holds seconds of picture; else
// the finest scale that does: a power-of-two multiple of the rate's
// numerator, so that frames at a constant rate keep exact times, or the
// finest whole scale when even the numerator is too fine.
std::optional<qint64> forProxy(const QString& timeBase, const QString& rate, double seconds);

} // namespace TrackTimescale
