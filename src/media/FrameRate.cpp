/*
 * Reads a frame rate as a whole-number fraction and converts between frames and seconds with it.
 * The conversions divide by these numbers, so they rely on both being positive, as parse ensures.
 */
#include "media/FrameRate.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

std::optional<FrameRate> FrameRate::parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() > 2)
        return std::nullopt;
    bool numeratorOk = false;
    // Starts true because a plain "25" has no second part to convert and takes 1 as its
    // denominator.
    bool denominatorOk = true;
    const qint64 numerator = parts[0].toLongLong(&numeratorOk);
    const qint64 denominator = parts.size() == 2 ? parts[1].toLongLong(&denominatorOk) : 1;
    // Kept small enough that frame × denominator stays far inside 64 bits.
    constexpr qint64 limit = qint64(1) << 31;
    if (!numeratorOk || !denominatorOk || numerator <= 0 || denominator <= 0 || numerator > limit
        || denominator > limit)
        return std::nullopt;
    return FrameRate{numerator, denominator};
}

double FrameRate::frameStart(qint64 frame) const
{
    // The product is formed in whole numbers, so only the division rounds: frame 30000 at
    // 30000/1001 starts at exactly 1001 seconds.
    return static_cast<double>(frame * denominator) / static_cast<double>(numerator);
}

qint64 FrameRate::framesIn(double seconds) const
{
    return std::max<qint64>(1, std::llround(seconds * static_cast<double>(numerator) / static_cast<double>(denominator)));
}

double FrameRate::perSecond() const
{
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

qint64 FrameRate::rounded() const
{
    // Adding half the denominator rounds to nearest: (30000 + 500) / 1001 gives 30, where plain
    // division would give 29.
    return (numerator + denominator / 2) / denominator;
}
