#include "media/TimecodeText.h"

#include "media/FrameTimecode.h"

#include <algorithm>

namespace TimecodeText {

namespace {

struct Counter {
    FrameTimecode::Count start;
    // Frames in a second of timecode.
    qint64 fps;
    FrameRate rate;
    double offset;
};

Counter counterFor(const QString& start, const FrameRate& rate, double offset)
{
    // Below one frame a second there is no frame field to count in.
    const qint64 fps = std::max<qint64>(1, rate.rounded());
    return {FrameTimecode::count(start, fps).value_or(FrameTimecode::Count{0, false}), fps, rate, offset};
}

int frameDigits(qint64 fps)
{
    return std::max(2, int(QString::number(fps - 1).size()));
}

QChar separator(const Counter& counter)
{
    return counter.start.isDropFrame ? QLatin1Char(';') : QLatin1Char(':');
}

// Puts the frame's count since midnight into variable 0 of drawtext's
// expression: its time since the source's first frame at the rate, to the
// nearest frame, a tie going to the earlier one (the margin is far above the
// rounding error of a day's frames and far below any real frame's distance),
// so that a 59.94 picture under a 29.97 timecode shows each count on two
// frames, first and second. In drop-frame the numbers left out so far are
// then added back, so the fields follow from it as from a non-drop count.
QString countIntoVariable(const Counter& counter)
{
    const bool isDropFrame = counter.start.isDropFrame;
    const qint64 day = FrameTimecode::framesPerDay(counter.fps, isDropFrame);
    const QString frames = QStringLiteral("floor((t%1)*%2/%3+0.499999)")
                               .arg(QString::asprintf("%+.6f", counter.offset))
                               .arg(counter.rate.numerator)
                               .arg(counter.rate.denominator);
    const QString count = QStringLiteral("st(0,mod(%1+%2,%3))").arg(counter.start.frames).arg(frames).arg(day);
    const qint64 dropped = FrameTimecode::droppedPerMinute(counter.fps, isDropFrame);
    if (dropped == 0)
        return count;
    // Variable 1 holds the frame's place in its ten minutes, whose first
    // minute leaves nothing out and every later one dropped numbers.
    const qint64 tenMinutes = day / (24 * 6);
    const qint64 laterMinute = counter.fps * 60 - dropped;
    return count
        + QStringLiteral(";st(1,mod(ld(0),%1));st(0,ld(0)+%2*floor(ld(0)/%1)+%3*floor(max(ld(1)-%3,0)/%4))")
              .arg(tenMinutes)
              .arg(9 * dropped)
              .arg(dropped)
              .arg(laterMinute);
}

// One zero-padded field, worked out from the count.
QString field(const QString& count, const QString& value, int digits)
{
    return QStringLiteral("%{eif:") + count + QLatin1Char(';') + value + QStringLiteral(":d:%1}").arg(digits);
}

} // namespace

QString expansion(const QString& start, const FrameRate& rate, double offset)
{
    const Counter counter = counterFor(start, rate, offset);
    const QString count = countIntoVariable(counter);
    const qint64 fps = counter.fps;
    return field(count, QStringLiteral("floor(ld(0)/%1)").arg(fps * 3600), 2) + QLatin1Char(':')
        + field(count, QStringLiteral("mod(floor(ld(0)/%1),60)").arg(fps * 60), 2) + QLatin1Char(':')
        + field(count, QStringLiteral("mod(floor(ld(0)/%1),60)").arg(fps), 2) + separator(counter)
        + field(count, QStringLiteral("mod(ld(0),%1)").arg(fps), frameDigits(fps));
}

QString shape(const QString& start, const FrameRate& rate)
{
    const Counter counter = counterFor(start, rate, 0.0);
    return QStringLiteral("00:00:00") + separator(counter) + QString(frameDigits(counter.fps), QLatin1Char('0'));
}

} // namespace TimecodeText
