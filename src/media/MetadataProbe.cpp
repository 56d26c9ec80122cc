#include "media/MetadataProbe.h"

#include "media/ProcessRunner.h"

#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace MetadataProbe {

namespace {

// ffprobe's standard output as lines, or nothing when it could not be started.
std::optional<QStringList> outputLines(const QStringList& arguments, const QString& sourcePath)
{
    try {
        const CapturedResult result =
            ProcessRunner::run(FFmpegLocator::ffprobePath(), arguments + QStringList{sourcePath});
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
    return {u"-v"_s, u"error"_s, u"-show_entries"_s, entry, u"-of"_s, u"default=nw=1:nk=1"_s};
}

// MOV and MP4 files carry their timecode in a timecode track, which ffprobe
// reports only as a stream tag; the format-level tag comes first.
QString startTimecode(const QString& sourcePath)
{
    const QString formatTimecode = ffprobeValue(entryQuery(u"format_tags=timecode"_s), sourcePath);
    if (!formatTimecode.isEmpty())
        return formatTimecode;
    const std::optional<QStringList> streamTimecodes = outputLines(entryQuery(u"stream_tags=timecode"_s), sourcePath);
    if (streamTimecodes) {
        for (const QString& line : *streamTimecodes) {
            if (!line.trimmed().isEmpty())
                return line.trimmed();
        }
    }
    return u"00:00:00:00"_s;
}

QString frameRate(const QString& sourcePath)
{
    return ffprobeValue({u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                         u"stream=avg_frame_rate"_s, u"-of"_s, u"default=nw=1:nk=1"_s},
                        sourcePath);
}

qint64 audioStreamCount(const QString& sourcePath)
{
    const std::optional<QStringList> lines = outputLines({u"-v"_s, u"error"_s, u"-select_streams"_s, u"a"_s,
                                                          u"-show_entries"_s, u"stream=index"_s, u"-of"_s, u"csv=p=0"_s},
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
    const double seconds = ffprobeValue(entryQuery(u"format=duration"_s), sourcePath).toDouble(&ok);
    return ok ? seconds : 0.0;
}

QString fileDate(const QString& sourcePath)
{
    QString tagValue = ffprobeValue(entryQuery(u"format_tags=modification_date"_s), sourcePath);
    if (tagValue.isEmpty())
        tagValue = ffprobeValue(entryQuery(u"format_tags=creation_time"_s), sourcePath);
    return cleanFileDate(tagValue);
}

// A picture turned by a quarter turn, by its display matrix or the older
// rotate tag, reaches the filters upright, with width and height swapped.
QSize displayedSize(const QString& sourcePath)
{
    const std::optional<QStringList> lines =
        outputLines({u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                     u"stream=width,height:stream_tags=rotate:stream_side_data=rotation"_s, u"-of"_s,
                     u"default=nw=1"_s},
                    sourcePath);
    if (!lines)
        return QSize();
    QSize size;
    double rotation = 0.0;
    for (const QString& line : *lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == u"width"_s)
            size.setWidth(value.toInt());
        else if (key == u"height"_s)
            size.setHeight(value.toInt());
        else if (key == u"rotation"_s || key == u"TAG:rotate"_s)
            rotation = value.toDouble();
    }
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    const bool quarterTurn = std::lround(std::abs(rotation) / 90.0) % 2 == 1;
    return quarterTurn ? size.transposed() : size;
}

} // namespace

QString cleanFileDate(const QString& tagValue)
{
    if (tagValue.isEmpty())
        return u"unavailable"_s;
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
    const QSize size = displayedSize(sourcePath);
    meta.width = size.width();
    meta.height = size.height();
    if (meta.rate.isEmpty())
        return std::nullopt;
    return meta;
}

QString failureDetail(const QString& sourcePath)
{
    QString complaint;
    try {
        complaint = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                       {u"-v"_s, u"error"_s, u"-show_format"_s, u"-show_streams"_s, sourcePath})
                        .stderrText.trimmed();
    } catch (const ToolStartError& error) {
        // Not the file's fault: say which tool is missing instead of blaming the file.
        return QString::fromStdString(error.what());
    }
    if (complaint.isEmpty())
        return u"ffprobe could not find a valid video stream in this file."_s;
    return complaint;
}

} // namespace MetadataProbe
