#include "media/FrameTimecode.h"

#include <QRegularExpression>

#include <optional>

namespace FrameTimecode {

namespace {

struct Fields {
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
    qint64 frames;
    bool isDropFrame;
};

std::optional<Fields> parse(const QString& timecode)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+):(\d+):(\d+)([:;.,])(\d+)$)"));
    const QRegularExpressionMatch match = pattern.match(timecode);
    if (!match.hasMatch())
        return std::nullopt;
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

// Frame numbers left out at the start of every minute but each tenth.
qint64 droppedPerMinute(qint64 fps)
{
    return fps / 30 * 2;
}

qint64 frameNumber(const Fields& fields, qint64 fps)
{
    qint64 number = (fields.hours * 3600 + fields.minutes * 60 + fields.seconds) * fps + fields.frames;
    if (fields.isDropFrame) {
        const qint64 totalMinutes = fields.hours * 60 + fields.minutes;
        number -= droppedPerMinute(fps) * (totalMinutes - totalMinutes / 10);
    }
    return number;
}

// The counter reading of a frame number: in drop-frame, the frame numbers
// skipped so far are added back before splitting into fields.
QString reading(qint64 number, qint64 fps, bool isDropFrame)
{
    if (isDropFrame) {
        const qint64 dropped = droppedPerMinute(fps);
        const qint64 framesPerTenMinutes = fps * 600 - dropped * 9;
        const qint64 tens = number / framesPerTenMinutes;
        const qint64 rest = number % framesPerTenMinutes;
        number += dropped * 9 * tens;
        if (rest > dropped)
            number += dropped * ((rest - dropped) / (framesPerTenMinutes / 10));
    }
    return QString::asprintf("%02lld:%02lld:%02lld%c%02lld", number / (fps * 3600), number / (fps * 60) % 60,
                             number / fps % 60, isDropFrame ? ';' : ':', number % fps);
}

// Far beyond any real timecode; keeps every product above well inside 64 bits.
bool withinRange(const Fields& fields, qint64 frames, qint64 fps)
{
    constexpr qint64 fieldLimit = qint64(1) << 20;
    constexpr qint64 frameLimit = qint64(1) << 40;
    return fields.hours < fieldLimit && fields.minutes < fieldLimit && fields.seconds < fieldLimit
        && fields.frames < fieldLimit && fps < fieldLimit && frames >= 0 && frames < frameLimit;
}

} // namespace

QString advance(const QString& timecode, qint64 frames, qint64 fps)
{
    const std::optional<Fields> fields = parse(timecode);
    if (!fields || fps <= 0 || !withinRange(*fields, frames, fps))
        return timecode;
    // drawtext refuses drop-frame at other rates, so the encode fails anyway.
    if (fields->isDropFrame && fps % 30 != 0)
        return timecode;
    return reading(frameNumber(*fields, fps) + frames, fps, fields->isDropFrame);
}

} // namespace FrameTimecode
