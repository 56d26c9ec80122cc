#include "media/TrackTimescale.h"

#include "media/FrameRate.h"

#include <cmath>

namespace TrackTimescale {

namespace {

// What ticks may count to, with room for a length the container misstates
// and for the frames an encoder holds back.
bool holds(qint64 scale, double seconds)
{
    constexpr double mostTicks = 2147483647.0;
    return double(scale) * (seconds * 1.1 + 10.0) < mostTicks;
}

// The scale the muxer takes from a time base: its denominator, doubled
// until it reaches 10000.
qint64 muxerScale(const QString& timeBase)
{
    const std::optional<FrameRate> base = FrameRate::parse(timeBase);
    qint64 scale = base ? base->denominator : 0;
    while (scale > 0 && scale < 10000)
        scale *= 2;
    return scale;
}

} // namespace

std::optional<qint64> forProxy(const QString& timeBase, const QString& rate, double seconds)
{
    const qint64 own = muxerScale(timeBase);
    if (own > 0 && holds(own, seconds))
        return std::nullopt;
    const std::optional<FrameRate> frameRate = FrameRate::parse(rate);
    if (frameRate && holds(frameRate->numerator, seconds)) {
        qint64 scale = frameRate->numerator;
        while (holds(scale * 2, seconds))
            scale *= 2;
        return scale;
    }
    return std::max<qint64>(1, qint64(2147483647.0 / (seconds * 1.1 + 10.0)));
}

} // namespace TrackTimescale
