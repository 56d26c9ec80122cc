#include "media/TimecodeRate.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace TimecodeRate {

namespace {

// From the slowest time-lapse that still fills a frame field to the fastest
// high-speed camera.
std::optional<FrameRate> countable(const std::optional<FrameRate>& rate)
{
    if (!rate || rate->perSecond() < 1.0 || rate->perSecond() > 1000.0)
        return std::nullopt;
    return rate;
}

// The rate frames at these times (seconds, in order) are spaced at: their
// most common interval sets the spacing, and a longer gap counts as the
// frames that would have fit into it, so dropped frames do not slow it down.
// Nothing for fewer than two distinct times.
std::optional<double> spacing(const QList<double>& times)
{
    QList<double> intervals;
    for (qsizetype i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1])
            intervals.append(times[i] - times[i - 1]);
    }
    if (intervals.isEmpty())
        return std::nullopt;
    QList<double> sorted = intervals;
    const auto middle = sorted.begin() + sorted.size() / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    const double usual = *middle;
    qint64 frames = 0;
    double seconds = 0.0;
    for (const double interval : intervals) {
        frames += std::max<qint64>(1, std::llround(interval / usual));
        seconds += interval;
    }
    return static_cast<double>(frames) / seconds;
}

QList<FrameRate> standardRates()
{
    QList<FrameRate> rates = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}};
    for (qint64 times = 1; times <= 16; times *= 2)
        rates += {{48 * times, 1}, {50 * times, 1}, {60000 * times, 1001}, {60 * times, 1}};
    return rates;
}

} // namespace

FrameRate of(const ProbedMetadata& meta)
{
    if (const std::optional<FrameRate> track = countable(FrameRate::parse(meta.timecodeRate)))
        return *track;
    const std::optional<FrameRate> average = FrameRate::parse(meta.rate);
    // Frame times are kept only where no constant rate gives them.
    if (meta.frameTimes.isEmpty()) {
        if (const std::optional<FrameRate> constant = countable(average))
            return *constant;
    }
    std::optional<double> perSecond = spacing(meta.frameTimes);
    if (!perSecond && average)
        perSecond = average->perSecond();
    return perSecond ? nearestStandard(*perSecond) : FrameRate{24, 1};
}

FrameRate nearestStandard(double perSecond)
{
    static const QList<FrameRate> rates = standardRates();
    const auto distance = [perSecond](const FrameRate& rate) {
        return std::abs(std::log(rate.perSecond() / perSecond));
    };
    return *std::min_element(rates.begin(), rates.end(),
                             [&distance](const FrameRate& a, const FrameRate& b) { return distance(a) < distance(b); });
}

} // namespace TimecodeRate
