#include "media/FilterGraph.h"

#include <QStringList>

namespace FilterGraph {

namespace {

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

struct Element {
    QString content;
    QString options;
};

// The pieces of one layout that differ between the regular and the compact one.
struct Layout {
    QString margin;
    QString nameOptions;
    QString sourceLabelOptions;
    QString sourceCounterOptions;
    QString elapsedLabelOptions;
    QString elapsedCounterOptions;
    QString dateOptions;
};

Layout layoutFor(OverlayLayout layout)
{
    if (layout == OverlayLayout::compact) {
        return {QStringLiteral("w*0.012"),
                QStringLiteral(":y=h*0.03:fontsize=h/17:fontcolor=white:borderw=2:bordercolor=black"),
                QStringLiteral(":x=w*0.44:y=h*0.11:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black"),
                QStringLiteral(":y=h*0.11:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black"),
                QStringLiteral(":x=w*0.36:y=h*0.19:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black"),
                QStringLiteral(":y=h*0.19:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black"),
                QStringLiteral(":y=h*0.28:fontsize=h/24:fontcolor=white:borderw=1:bordercolor=black")};
    }
    return {QStringLiteral("w*0.0234375"),
            QStringLiteral(":y=h*0.041667:fontsize=h/26:fontcolor=white:borderw=2:bordercolor=black"),
            QStringLiteral(":x=w*0.609375:y=h*0.1:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black"),
            QStringLiteral(":y=h*0.1:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black"),
            QStringLiteral(":x=w*0.609375:y=h*0.152778:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black"),
            QStringLiteral(":y=h*0.152778:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black"),
            QStringLiteral(":y=h*0.201389:fontsize=h/46:fontcolor=white:borderw=1:bordercolor=black")};
}

QString burnInVideo(const BurnInValues& values, const ProxyFormat& format, const QString& fontPath)
{
    const Layout layout = layoutFor(format.layout);
    const QString rightAligned = QStringLiteral(":x=w-tw-") + layout.margin;
    const QString rate = QStringLiteral("':rate=") + values.rate;

    const QList<Element> elements = {
        {QStringLiteral(":text='") + escapeDrawnText(values.filename) + QLatin1Char('\''),
         rightAligned + layout.nameOptions},
        {QStringLiteral(":text='SOURCE TC'"), layout.sourceLabelOptions},
        {QStringLiteral(":timecode='") + escapeOptionValue(values.srcTC) + rate,
         rightAligned + layout.sourceCounterOptions},
        {QStringLiteral(":text='CLIP ELAPSED'"), layout.elapsedLabelOptions},
        {QStringLiteral(":timecode='") + escapeOptionValue(values.elapsedTC) + rate,
         rightAligned + layout.elapsedCounterOptions},
        {QStringLiteral(":text='FILE DATE  ") + escapeDrawnText(values.fileDate) + QLatin1Char('\''),
         rightAligned + layout.dateOptions},
    };

    const QString font = QStringLiteral("drawtext=fontfile='") + escapeOptionValue(fontPath) + QLatin1Char('\'');
    QStringList drawn;
    for (const Element& element : elements)
        drawn.append(font + element.content + element.options);
    return QStringLiteral("[0:v:0]scale=%1:-2,").arg(format.width) + drawn.join(QLatin1Char(','))
        + QStringLiteral("[v]");
}

} // namespace

QString audioPart(qint64 audioCount)
{
    QString inputs;
    for (qint64 index = 0; index < audioCount; ++index)
        inputs += QStringLiteral("[0:a:%1]").arg(index);
    return inputs + QStringLiteral("amix=inputs=%1:duration=longest:normalize=0,").arg(audioCount)
        + QStringLiteral("loudnorm=I=-16:TP=-1.5:LRA=11[a]");
}

QString videoPart(const BurnInValues& values, const ProxyFormat& format, bool burnInEnabled, const QString& fontPath)
{
    return burnInEnabled ? burnInVideo(values, format, fontPath)
                         : QStringLiteral("[0:v:0]scale=%1:-2[v]").arg(format.width);
}

QString escapeDrawnText(const QString& value)
{
    return escapeOptionValue(backslashBefore(value, QStringLiteral("\\%")));
}

QString escapeOptionValue(const QString& value)
{
    return quoteForGraph(backslashBefore(value, QStringLiteral("\\':")));
}

QString build(const BurnInValues& values, qint64 audioCount, const ProxyFormat& format, bool burnInEnabled,
              const QString& fontPath)
{
    const QString video = videoPart(values, format, burnInEnabled, fontPath);
    if (audioCount < 1)
        return video;
    return video + QLatin1Char(';') + audioPart(audioCount);
}

} // namespace FilterGraph
