/*
 * Converts timecode text to a frame count by splitting it into fields, counting as if no number
 * were left out, then subtracting the numbers that drop-frame skips. The count and the length of a
 * day both take the skipped numbers from droppedPerMinute, so they stay consistent.
 */
#include "media/FrameTimecode.h"

#include <QRegularExpression>

namespace FrameTimecode {

namespace {

struct Fields {
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
    qint64 frames;
    bool hasDropSeparator;
};

std::optional<Fields> parse(const QString& timecode)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+):(\d+):(\d+)([:;.,])(\d+)$)"));
    const QRegularExpressionMatch match = pattern.match(timecode);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern allows any number of digits, so a field can still overflow 64 bits; the
    // conversion then fails and the timecode is refused.
    bool ok[4] = {};
    Fields fields{match.captured(1).toLongLong(&ok[0]), match.captured(2).toLongLong(&ok[1]),
                  match.captured(3).toLongLong(&ok[2]), match.captured(5).toLongLong(&ok[3]),
                  match.captured(4) != QLatin1String(":")};
    for (const bool fieldOk : ok) {
        if (!fieldOk)
            return std::nullopt;
    }
    return fields;
}

// Far beyond any real timecode; keeps every product below well inside 64 bits.
bool withinRange(const Fields& fields, qint64 fps)
{
    // With every field and the rate below 2^20, the frame total stays below about 2^52.
    constexpr qint64 fieldLimit = qint64(1) << 20;
    return fields.hours < fieldLimit && fields.minutes < fieldLimit && fields.seconds < fieldLimit
        && fields.frames < fieldLimit && fps < fieldLimit;
}

} // namespace

std::optional<Count> count(const QString& timecode, qint64 fps)
{
    const std::optional<Fields> fields = parse(timecode);
    if (!fields || fps <= 0 || !withinRange(*fields, fps))
        return std::nullopt;
    const bool isDropFrame = fields->hasDropSeparator && fps % 30 == 0;
    qint64 frames = (fields->hours * 3600 + fields->minutes * 60 + fields->seconds) * fps + fields->frames;
    const qint64 totalMinutes = fields->hours * 60 + fields->minutes;
    // Every minute begun skips numbers except each tenth. At 30, "00:01:00;02" is 1802 - 2 * (1 -
    // 0) = 1800, directly after "00:00:59;29" at 1799.
    frames -= droppedPerMinute(fps, isDropFrame) * (totalMinutes - totalMinutes / 10);
    return Count{frames, isDropFrame};
}

qint64 droppedPerMinute(qint64 fps, bool isDropFrame)
{
    return isDropFrame ? fps / 30 * 2 : 0;
}

qint64 framesPerDay(qint64 fps, bool isDropFrame)
{
    // A day has 144 blocks of ten minutes, and nine minutes in each skip numbers: at 30
    // drop-frame, 144 * (18000 - 18) = 2589408.
    return 24 * 6 * (fps * 600 - 9 * droppedPerMinute(fps, isDropFrame));
}

} // namespace FrameTimecode
