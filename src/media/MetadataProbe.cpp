#include "media/MetadataProbe.h"

#include "media/ProcessRunner.h"

#include <QRegularExpression>
#include <QStringList>

namespace MetadataProbe {

namespace {

// ffprobe's standard output as lines, or nothing when it could not be started.
std::optional<QStringList> outputLines(const QStringList& arguments, const QString& sourcePath)
{
    try {
        const CapturedResult result = ProcessRunner::run(FFmpegLocator::ffprobePath(), arguments + QStringList{sourcePath});
        return result.stdoutText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } catch (const ToolStartError&) {
        return std::nullopt;
    }
}

// The first answer line, trimmed; empty when there is none.
QString ffprobeValue(const QStringList& arguments, const QString& sourcePath)
{
    const std::optional<QStringList> lines = outputLines(arguments, sourcePath);
    if (!lines || lines->isEmpty())
        return QString();
    return lines->first().trimmed();
}

QStringList entryQuery(const QString& entry)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entry,
            QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1")};
}

// MOV and MP4 files carry their timecode in a timecode track, which ffprobe
// reports only as a stream tag; the format-level tag comes first.
QString startTimecode(const QString& sourcePath)
{
    const QString formatTimecode = ffprobeValue(entryQuery(QStringLiteral("format_tags=timecode")), sourcePath);
    if (!formatTimecode.isEmpty())
        return formatTimecode;
    const std::optional<QStringList> streamTimecodes =
        outputLines(entryQuery(QStringLiteral("stream_tags=timecode")), sourcePath);
    if (streamTimecodes) {
        for (const QString& line : *streamTimecodes) {
            if (!line.trimmed().isEmpty())
                return line.trimmed();
        }
    }
    return QStringLiteral("00:00:00:00");
}

QString frameRate(const QString& sourcePath)
{
    return ffprobeValue({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                         QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=avg_frame_rate"),
                         QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1")},
                        sourcePath);
}

qint64 audioStreamCount(const QString& sourcePath)
{
    const std::optional<QStringList> lines =
        outputLines({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("stream=index"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0")},
                    sourcePath);
    if (!lines)
        return 0;
    qint64 count = 0;
    for (const QString& line : *lines) {
        if (!line.trimmed().isEmpty())
            ++count;
    }
    return count;
}

double duration(const QString& sourcePath)
{
    bool ok = false;
    const double seconds = ffprobeValue(entryQuery(QStringLiteral("format=duration")), sourcePath).toDouble(&ok);
    return ok ? seconds : 0.0;
}

QString fileDate(const QString& sourcePath)
{
    QString tagValue = ffprobeValue(entryQuery(QStringLiteral("format_tags=modification_date")), sourcePath);
    if (tagValue.isEmpty())
        tagValue = ffprobeValue(entryQuery(QStringLiteral("format_tags=creation_time")), sourcePath);
    return cleanFileDate(tagValue);
}

} // namespace

QString cleanFileDate(const QString& tagValue)
{
    if (tagValue.isEmpty())
        return QStringLiteral("unavailable");
    static const QRegularExpression fractionAndZone(QStringLiteral(R"(\.\d+Z$)"));
    QString date = tagValue;
    date.replace(QLatin1Char('T'), QLatin1Char(' '));
    return date.remove(fractionAndZone);
}

std::optional<ProbedMetadata> probe(const QString& sourcePath)
{
    ProbedMetadata meta;
    meta.tc = startTimecode(sourcePath);
    meta.rate = frameRate(sourcePath);
    meta.audioCount = audioStreamCount(sourcePath);
    meta.duration = duration(sourcePath);
    meta.fileDate = fileDate(sourcePath);
    if (meta.rate.isEmpty())
        return std::nullopt;
    return meta;
}

QString failureDetail(const QString& sourcePath)
{
    QString complaint;
    try {
        complaint = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                                        QStringLiteral("-show_streams"), sourcePath})
                        .stderrText.trimmed();
    } catch (const ToolStartError&) {
    }
    if (complaint.isEmpty())
        return QStringLiteral("ffprobe could not find a valid video stream in this file.");
    return complaint;
}

} // namespace MetadataProbe
