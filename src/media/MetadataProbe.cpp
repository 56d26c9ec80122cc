#include "media/MetadataProbe.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"
#include "media/StopToken.h"
#include "media/VideoFrames.h"

#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace MetadataProbe {

namespace {

// One source's queries, all watching the same stop token.
class Prober {
public:
    Prober(const QString& sourcePath, const StopToken* stop)
        : m_sourcePath(sourcePath)
        , m_stop(stop)
    {
    }

    // ffprobe's standard output as lines, or nothing when it could not be
    // started. Once a query made no progress, the others are not asked.
    std::optional<QStringList> outputLines(const QStringList& arguments) const
    {
        if (!m_stall.isEmpty())
            return std::nullopt;
        const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(), arguments + QStringList{m_sourcePath}, m_stop);
        if (run.ending == ToolRun::Ending::madeNoProgress || run.ending == ToolRun::Ending::didNotEnd)
            m_stall = run.problem();
        if (run.ending == ToolRun::Ending::couldNotStart)
            return std::nullopt;
        return run.stdoutText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The first answer line, trimmed; empty when there is none.
    QString value(const QStringList& arguments) const
    {
        const std::optional<QStringList> lines = outputLines(arguments);
        if (!lines || lines->isEmpty())
            return QString();
        return lines->first().trimmed();
    }

    bool stopped() const { return m_stop && m_stop->stopRequested(); }
    // Why a query was ended for making no progress; empty when none was.
    QString stall() const { return m_stall; }

private:
    QString m_sourcePath;
    const StopToken* m_stop;
    mutable QString m_stall;
};

QStringList entryQuery(const QString& entry)
{
    return {u"-v"_s, u"error"_s, u"-show_entries"_s, entry, u"-of"_s, u"default=nw=1:nk=1"_s};
}

// MOV and MP4 files carry their timecode in a timecode track, which ffprobe
// reports only as a stream tag; the format-level tag comes first.
QString startTimecode(const Prober& prober)
{
    const QString formatTimecode = prober.value(entryQuery(u"format_tags=timecode"_s));
    if (!formatTimecode.isEmpty())
        return formatTimecode;
    const std::optional<QStringList> streamTimecodes = prober.outputLines(entryQuery(u"stream_tags=timecode"_s));
    if (streamTimecodes) {
        for (const QString& line : *streamTimecodes) {
            if (!line.trimmed().isEmpty())
                return line.trimmed();
        }
    }
    return u"00:00:00:00"_s;
}

QString frameRate(const Prober& prober)
{
    return prober.value({u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                         u"stream=avg_frame_rate"_s, u"-of"_s, u"default=nw=1:nk=1"_s});
}

qint64 audioStreamCount(const Prober& prober)
{
    const std::optional<QStringList> lines = prober.outputLines(
        {u"-v"_s, u"error"_s, u"-select_streams"_s, u"a"_s, u"-show_entries"_s, u"stream=index"_s, u"-of"_s,
         u"csv=p=0"_s});
    if (!lines)
        return 0;
    qint64 count = 0;
    for (const QString& line : *lines) {
        if (!line.trimmed().isEmpty())
            ++count;
    }
    return count;
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

double duration(const Prober& prober)
{
    return number(prober.value(entryQuery(u"format=duration"_s))).value_or(0.0);
}

// One entry of the first stream of a kind ("v" or "a"); nothing when the
// stream does not state it.
std::optional<double> streamEntry(const Prober& prober, const QString& kind, const QString& entry)
{
    return number(prober.value({u"-v"_s, u"error"_s, u"-select_streams"_s, kind + u":0"_s, u"-show_entries"_s,
                                u"stream="_s + entry, u"-of"_s, u"default=nw=1:nk=1"_s}));
}

QString fileDate(const Prober& prober)
{
    QString tagValue = prober.value(entryQuery(u"format_tags=modification_date"_s));
    if (tagValue.isEmpty())
        tagValue = prober.value(entryQuery(u"format_tags=creation_time"_s));
    return cleanFileDate(tagValue);
}

// A picture turned by a quarter turn, by its display matrix or the older
// rotate tag, reaches the filters upright, with width and height swapped.
QSize displayedSize(const Prober& prober)
{
    const std::optional<QStringList> lines =
        prober.outputLines({u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                            u"stream=width,height:stream_tags=rotate:stream_side_data=rotation"_s, u"-of"_s,
                            u"default=nw=1"_s});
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

std::optional<ProbedMetadata> probe(const QString& sourcePath, const StopToken* stop, QString* stall)
{
    const Prober prober(sourcePath, stop);
    ProbedMetadata meta;
    meta.tc = startTimecode(prober);
    meta.rate = frameRate(prober);
    meta.audioCount = audioStreamCount(prober);
    meta.duration = duration(prober);
    meta.videoDuration = streamEntry(prober, u"v"_s, u"duration"_s).value_or(0.0);
    meta.fileDate = fileDate(prober);
    const QSize size = displayedSize(prober);
    meta.width = size.width();
    meta.height = size.height();
    if (stall)
        *stall = prober.stall();
    if (meta.rate.isEmpty() || prober.stopped() || !prober.stall().isEmpty())
        return std::nullopt;
    const VideoFrames::Frames frames = VideoFrames::read(sourcePath, meta.rate, stop);
    meta.frameCount = frames.count;
    meta.videoStart = frames.start;
    meta.frameTimes = frames.times;
    meta.keyFrames = frames.keyFrames;
    meta.containerStart = frames.containerStart;
    const std::optional<double> audioStart =
        meta.audioCount > 0 ? streamEntry(prober, u"a"_s, u"start_time"_s) : std::nullopt;
    meta.audioStart = audioStart ? *audioStart - frames.containerStart : meta.videoStart;
    if (prober.stopped())
        return std::nullopt;
    return meta;
}

QString failureDetail(const QString& sourcePath, const StopToken* stop)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-show_format"_s, u"-show_streams"_s, sourcePath},
                                           stop);
    // Not the file's fault: say which tool is missing instead of blaming the file.
    if (run.ending == ToolRun::Ending::couldNotStart)
        return run.startFailure;
    const QString complaint = run.stderrText.trimmed();
    if (complaint.isEmpty())
        return u"ffprobe could not find a valid video stream in this file."_s;
    return complaint;
}

} // namespace MetadataProbe
