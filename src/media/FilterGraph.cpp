#include "media/FilterGraph.h"

#include "media/DrawnText.h"
#include "media/NameLine.h"
#include "media/OverlayFontMetrics.h"
#include "media/OverlayLayout.h"
#include "media/ProxyFrame.h"
#include "media/TimecodeText.h"

#include <QStringList>

#include <cmath>

namespace FilterGraph {

namespace {

QString scaled(qint64 videoStream, const QSize& frame)
{
    // The height follows from the width as ProxyFrame works it out.
    return QStringLiteral("[0:v:%1]scale=%2:-2").arg(videoStream).arg(frame.width());
}

// Every track starts at the earliest one's start, silence filling in before
// a later one: the mix would otherwise lay each track's first sample at the
// first track's start, and sound that starts half a second late would be
// heard half a second early. The timestamps place the samples (a gap of
// over a tenth of a second is filled too).
QString placedTrack(qint64 track, double soundStart)
{
    constexpr int mixRate = 48000;
    return QStringLiteral("[0:a:%1]aresample=%2:async=1:first_pts=%3[s%1]")
        .arg(track)
        .arg(mixRate)
        .arg(std::llround(soundStart * mixRate));
}

QString backslashBefore(const QString& value, const QString& characters)
{
    QString escaped;
    escaped.reserve(value.size() * 2);
    for (const QChar character : value) {
        if (characters.contains(character))
            escaped.append(QLatin1Char('\\'));
        escaped.append(character);
    }
    return escaped;
}

// Text between single quotes cannot be escaped at the graph level: close the
// quotes, add an escaped quote, and open them again.
QString quoteForGraph(const QString& value)
{
    QString escaped = value;
    return escaped.replace(QLatin1Char('\''), QLatin1String("'\\''"));
}

// A thin dark box behind each line keeps white text readable on a white picture.
QString backingBox(const QRect& box)
{
    return QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=black@0.5:t=fill")
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

// One drawtext element; content holds its text or timecode options. Lines
// stand on their baseline: "ascent" is the tallest glyph of the text itself,
// so texts in different fonts and of different letters line up.
QString drawText(const QString& fontPath, const QString& content, const OverlayLine& line)
{
    return QStringLiteral("drawtext=fontfile='") + escapeOptionValue(fontPath) + QLatin1Char('\'') + content
        + QStringLiteral(":x=%1:y=%2-ascent:fontsize=%3:fontcolor=white:borderw=%4:bordercolor=black")
              .arg(line.left)
              .arg(line.baseline)
              .arg(line.size)
              .arg(line.borderWidth);
}

QString textContent(const QString& text)
{
    return QStringLiteral(":text='") + escapeDrawnText(text) + QLatin1Char('\'');
}

// Each frame's timecode from its own time, as CLIP ELAPSED: drawtext's own
// timecode moves on by one a frame, and so falls behind the clock where
// frames are dropped, and cannot wrap at midnight.
QString sourceTimecodeContent(const BurnInValues& values)
{
    return QStringLiteral(":text='")
        + escapeOptionValue(TimecodeText::expansion(values.srcTC, values.rate, values.elapsedOffset))
        + QLatin1Char('\'');
}

// The frame's own time plus the offset, as HH:MM:SS.mmm: true elapsed time at
// any rate, variable ones included, where a frame count at the nominal rate
// falls behind at 1001-denominator rates.
QString elapsedContent(double offset)
{
    return QStringLiteral(":text='") + escapeOptionValue(QString::asprintf("%%{pts:hms:%.6f}", offset))
        + QLatin1Char('\'');
}

// drawtext 5.1 prints a sign place (a space when positive) before a time's
// hours; the line starts that much earlier so the digits stand where laid out.
OverlayLine signPlaceBefore(OverlayLine line)
{
    line.left -= OverlayFontMetrics::textWidth(line.size, 1);
    return line;
}

QString burnInVideo(const BurnInValues& values, qint64 videoStream, const ProxyFormat& format,
                    const QString& fontPath, const QSize& frame)
{
    const QString dateLine = QStringLiteral("FILE DATE  ") + DrawnText::visible(values.fileDate);
    const QString sourceShape = TimecodeText::shape(values.srcTC, values.rate);
    const OverlayBlock block = OverlayLayout::place(frame, format.overlay, sourceShape, elapsedShape(), dateLine);
    const FittedName name = NameLine::fit(values.filename, block, fontPath);

    QStringList boxes;
    QStringList texts;
    if (!name.runs.isEmpty()) {
        OverlayLine nameLine = block.name;
        nameLine.size = name.size;
        boxes.append(backingBox(OverlayLayout::backing(block.right - name.width, name.width, nameLine.baseline,
                                                       name.size, nameLine.borderWidth, true)));
        // Each stretch is already in drawing order; drawtext must not reorder it again.
        for (const NameRun& run : name.runs) {
            nameLine.left = run.left;
            texts.append(drawText(run.fontPath, textContent(run.text) + QStringLiteral(":text_shaping=0"), nameLine));
        }
    }
    const QList<std::pair<OverlayLine, QString>> fixedLines = {
        {block.sourceLabel, textContent(block.sourceLabel.text)},
        {block.sourceCounter, sourceTimecodeContent(values)},
        {block.elapsedLabel, textContent(block.elapsedLabel.text)},
        {signPlaceBefore(block.elapsedCounter), elapsedContent(values.elapsedOffset)},
        {block.date, textContent(block.date.text)},
    };
    for (const auto& [line, content] : fixedLines) {
        boxes.append(backingBox(line.backing));
        texts.append(drawText(fontPath, content, line));
    }
    return scaled(videoStream, frame) + QLatin1Char(',') + (boxes + texts).join(QLatin1Char(','))
        + QStringLiteral("[v]");
}

} // namespace

QString audioPart(const SourceStreams& source)
{
    // One track is placed by its own times when it is muxed.
    QString tracks;
    QString inputs = QStringLiteral("[0:a:0]");
    if (source.audioCount > 1) {
        inputs.clear();
        for (qint64 track = 0; track < source.audioCount; ++track) {
            tracks += placedTrack(track, source.soundStart) + QLatin1Char(';');
            inputs += QStringLiteral("[s%1]").arg(track);
        }
    }
    return tracks + inputs
        + QStringLiteral("amix=inputs=%1:duration=longest:normalize=0,").arg(source.audioCount)
        + QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11[a]");
}

QString videoPart(const BurnInValues& values, const SourceStreams& source, const ProxyFormat& format,
                  bool burnInEnabled, const QString& fontPath)
{
    const QSize frame = ProxyFrame::size(source.size, format.width);
    return burnInEnabled ? burnInVideo(values, source.video, format, fontPath, frame)
                         : scaled(source.video, frame) + QStringLiteral("[v]");
}

QString elapsedShape()
{
    return QStringLiteral("00:00:00.000");
}

QString escapeDrawnText(const QString& value)
{
    return escapeOptionValue(backslashBefore(value, QStringLiteral("\\%")));
}

QString escapeOptionValue(const QString& value)
{
    return quoteForGraph(backslashBefore(value, QStringLiteral("\\':")));
}

QString build(const BurnInValues& values, const SourceStreams& source, const ProxyFormat& format,
              bool burnInEnabled, const QString& fontPath)
{
    const QString video = videoPart(values, source, format, burnInEnabled, fontPath);
    if (source.audioCount < 1)
        return video;
    return video + QLatin1Char(';') + audioPart(source);
}

} // namespace FilterGraph
