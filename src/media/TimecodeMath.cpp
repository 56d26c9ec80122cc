#include "media/TimecodeMath.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr qint64 fallbackFPS = 24;

// The C locale, so that the decimal point is always '.', whatever the user's
// locale (QCoreApplication applies it to the C library).
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// A whole piece as a decimal floating-point number: an optional sign, no
// surrounding spaces, no hexadecimal. "inf" and "nan" parse; a value too large
// for a double becomes infinite, as the C library has it.
std::optional<double> parseDecimal(const QString& piece)
{
    const QByteArray bytes = piece.toUtf8();
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front()))
        || bytes.contains('x') || bytes.contains('X'))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

// A whole piece as a decimal integer: an optional sign, then digits only.
std::optional<qint64> parseInteger(const QString& piece)
{
    QByteArray bytes = piece.toLatin1();
    if (bytes.startsWith('+') && !bytes.startsWith("+-"))
        bytes.remove(0, 1);
    qint64 value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [last, error] = std::from_chars(bytes.constData(), end, value);
    if (bytes.isEmpty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

// Halves away from zero; nothing when the result is not a 64-bit integer.
std::optional<qint64> roundToInteger(double value)
{
    const double rounded = std::round(value);
    // 2^63: the first value past the range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

// (h × 3600 + m × 60 + s) × rate + f + the offset in frames; nothing when a
// 64-bit count cannot hold it.
std::optional<qint64> totalFrames(const QList<qint64>& fields, double offsetSeconds, qint64 rate)
{
    const std::optional<qint64> offsetFrames = roundToInteger(static_cast<double>(rate) * offsetSeconds);
    if (!offsetFrames)
        return std::nullopt;
    qint64 hourSeconds = 0;
    qint64 minuteSeconds = 0;
    qint64 seconds = 0;
    qint64 total = 0;
    if (__builtin_mul_overflow(fields[0], qint64(3600), &hourSeconds)
        || __builtin_mul_overflow(fields[1], qint64(60), &minuteSeconds)
        || __builtin_add_overflow(hourSeconds, minuteSeconds, &seconds)
        || __builtin_add_overflow(seconds, fields[2], &seconds)
        || __builtin_mul_overflow(seconds, rate, &total)
        || __builtin_add_overflow(total, fields[3], &total)
        || __builtin_add_overflow(total, *offsetFrames, &total))
        return std::nullopt;
    return total;
}

} // namespace

namespace TimecodeMath {

qint64 nominalFPS(const QString& rateText)
{
    QList<double> numbers;
    for (const QString& piece : rateText.split(u'/', Qt::SkipEmptyParts)) {
        if (const std::optional<double> number = parseDecimal(piece))
            numbers.append(*number);
    }
    if (numbers.isEmpty())
        return fallbackFPS;
    double rate = numbers[0];
    if (numbers.size() == 2 && numbers[1] != 0.0)
        rate = numbers[0] / numbers[1];
    return roundToInteger(rate).value_or(fallbackFPS);
}

QString add(const QString& timecode, double offsetSeconds, qint64 fps)
{
    QList<qint64> fields;
    for (const QString& piece : timecode.split(u':', Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> field = parseInteger(piece))
            fields.append(*field);
    }
    if (fields.size() != 4 || fps <= 0)
        return timecode;

    const std::optional<qint64> total = totalFrames(fields, offsetSeconds, fps);
    qint64 framesPerHour = 0;
    if (!total || __builtin_mul_overflow(fps, qint64(3600), &framesPerHour))
        return timecode;
    const qint64 framesPerMinute = fps * 60;
    const qint64 hours = *total / framesPerHour;
    const qint64 afterHours = *total % framesPerHour;
    const qint64 minutes = afterHours / framesPerMinute;
    const qint64 afterMinutes = afterHours % framesPerMinute;
    const qint64 seconds = afterMinutes / fps;
    const qint64 frames = afterMinutes % fps;
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", hours, minutes, seconds, frames);
}

bool isInRange(const QString& timecode, qint64 fps)
{
    static const QRegularExpression shape(QStringLiteral(R"(^(\d{2}):(\d{2}):(\d{2})[:;](\d{2,3})$)"));
    const QRegularExpressionMatch match = shape.match(timecode);
    if (!match.hasMatch())
        return false;
    const qint64 limits[] = {24, 60, 60, std::max<qint64>(fps, 1)};
    for (int field = 0; field < 4; ++field) {
        if (match.capturedView(field + 1).toLongLong() >= limits[field])
            return false;
    }
    return true;
}

} // namespace TimecodeMath
