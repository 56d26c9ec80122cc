#include "media/MetadataProbe.h"

#include "media/FailureCause.h"
#include "media/FFmpegLocator.h"
#include "media/PictureStream.h"
#include "media/ProcessRunner.h"
#include "media/StopToken.h"
#include "media/VideoFrames.h"
#include "platform/StorageQuery.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace MetadataProbe {

namespace {

// Everything ffprobe tells of a source's container and streams, from one
// query; each fact below is taken from it as its own query would have given it.
struct SourceFacts {
    QJsonObject format;
    QJsonArray streams;
    // The packets of every stream, when the query listed them, and why the
    // listing failed when it did (a read error half-way through the file).
    std::optional<QJsonArray> packets;
    QString listingProblem;
    // Why the query was ended for making no progress; empty when it was not.
    QString stall;
    // What the query said went wrong: ffprobe's complaint, or why it could not be started.
    QString complaint;
    ToolRun::Ending ending = ToolRun::Ending::exited;
};

// A file this small is read whole at once: one query then lists its packets
// too, where a second one would cost more than reading it.
constexpr qint64 largestListedWithItsStreams = qint64(32) << 20;

SourceFacts readFacts(const QString& sourcePath, const StopToken* stop)
{
    QStringList arguments{u"-v"_s, u"error"_s, u"-show_format"_s, u"-show_streams"_s};
    const bool withPackets = QFileInfo(sourcePath).size() <= largestListedWithItsStreams;
    if (withPackets)
        arguments << u"-show_entries"_s << u"packet=stream_index,pts_time,flags"_s;
    arguments << u"-of"_s << u"json"_s << sourcePath;
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(), arguments, stop);
    SourceFacts facts;
    facts.ending = run.ending;
    if (run.ending == ToolRun::Ending::madeNoProgress || run.ending == ToolRun::Ending::didNotEnd) {
        facts.stall = run.problem();
        return facts;
    }
    // Not the file's fault: say which tool is missing instead of blaming the file.
    facts.complaint = run.ending == ToolRun::Ending::couldNotStart ? run.startFailure : run.stderrText.trimmed();
    const QJsonObject root = QJsonDocument::fromJson(run.stdoutText.toUtf8()).object();
    facts.format = root.value(u"format"_s).toObject();
    facts.streams = root.value(u"streams"_s).toArray();
    if (withPackets)
        facts.packets = root.value(u"packets"_s).toArray();
    if (withPackets && !run.succeeded())
        facts.listingProblem = run.problem().isEmpty() ? run.stderrText.trimmed() : run.problem();
    return facts;
}

// A value as a line of ffprobe's plain output gives it: its first line, trimmed.
QString firstLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

QString field(const QJsonObject& owner, const QString& key)
{
    return firstLine(owner.value(key).toString());
}

// A tag of a container or stream; ffprobe matches tag names ignoring case.
QString tag(const QJsonObject& owner, const QString& name)
{
    const QJsonObject tags = owner.value(u"tags"_s).toObject();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return firstLine(it.value().toString());
    }
    return QString();
}

// MOV and MP4 files carry their timecode in a timecode track, which ffprobe
// reports only as a stream tag; the format-level tag comes first.
QString startTimecode(const SourceFacts& facts)
{
    const QString formatTimecode = tag(facts.format, u"timecode"_s);
    if (!formatTimecode.isEmpty())
        return formatTimecode;
    for (const QJsonValue& stream : facts.streams) {
        const QString streamTimecode = tag(stream.toObject(), u"timecode"_s);
        if (!streamTimecode.isEmpty())
            return streamTimecode;
    }
    return u"00:00:00:00"_s;
}

// A timecode track counts at its own rate; ffprobe gives it as the track's
// average rate, and leaves its base rate unknown (0/0).
QString timecodeTrackRate(const SourceFacts& facts)
{
    for (const QJsonValue& stream : facts.streams) {
        const QJsonObject track = stream.toObject();
        if (track.value(u"codec_tag_string"_s).toString() == u"tmcd"_s)
            return field(track, u"avg_frame_rate"_s);
    }
    return QString();
}

QList<QJsonObject> audioStreams(const SourceFacts& facts)
{
    QList<QJsonObject> found;
    for (const QJsonValue& stream : facts.streams) {
        if (stream.toObject().value(u"codec_type"_s).toString() == u"audio"_s)
            found.append(stream.toObject());
    }
    return found;
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString fileDate(const SourceFacts& facts)
{
    QString tagValue = tag(facts.format, u"modification_date"_s);
    if (tagValue.isEmpty())
        tagValue = tag(facts.format, u"creation_time"_s);
    return cleanFileDate(tagValue);
}

// A picture turned by a quarter turn, by its display matrix or the older
// rotate tag, reaches the filters upright, with width and height swapped.
QSize displayedSize(const QJsonObject& video)
{
    const QSize size(video.value(u"width"_s).toInt(), video.value(u"height"_s).toInt());
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    // The display matrix, where there is one, says last.
    double rotation = tag(video, u"rotate"_s).toDouble();
    for (const QJsonValue& sideData : video.value(u"side_data_list"_s).toArray()) {
        const QJsonValue sideRotation = sideData.toObject().value(u"rotation"_s);
        if (!sideRotation.isUndefined())
            rotation = sideRotation.toDouble();
    }
    const bool quarterTurn = std::lround(std::abs(rotation) / 90.0) % 2 == 1;
    return quarterTurn ? size.transposed() : size;
}

// Why a source has no readable video stream, in ffprobe's words when it has
// any (or why ffprobe could not be started); never empty.
QString noVideoDetail(const SourceFacts& facts)
{
    if (facts.complaint.isEmpty())
        return u"ffprobe could not find a valid video stream in this file."_s;
    return facts.complaint;
}

const QString stoppedDetail = u"The probe was stopped before it was done."_s;

// The first bytes of a source, which tell what kind of file it is; read
// where a storage that stops answering cannot hold the run.
QByteArray fileStart(const QString& sourcePath, const StopToken* stop)
{
    const auto answer = StorageQuery::start(sourcePath, 12, [stop] { return stop && stop->stopRequested(); });
    const auto* start = std::get_if<StorageQuery::Start>(&answer);
    return start ? start->bytes : QByteArray();
}

Failure unreadable(ToolRun::Ending ending, const QString& detail, const QString& sourcePath = QString(),
                   const StopToken* stop = nullptr)
{
    return FailureCause::ofProbe(ending, detail, sourcePath.isEmpty() ? QByteArray() : fileStart(sourcePath, stop));
}

// Where the earliest sound starts, in the file's own seconds: the mix
// starts there, and every track keeps its place after it.
std::optional<double> earliestSound(const QList<QJsonObject>& audio)
{
    std::optional<double> earliest;
    for (const QJsonObject& stream : audio) {
        const std::optional<double> start = number(field(stream, u"start_time"_s));
        if (start && (!earliest || *start < *earliest))
            earliest = start;
    }
    return earliest;
}

// Where a stream ends by its header, in the file's own seconds; 0 when it does not say.
double declaredEnd(const QJsonObject& stream)
{
    const std::optional<double> start = number(field(stream, u"start_time"_s));
    const std::optional<double> length = number(field(stream, u"duration"_s));
    return start && length ? *start + *length : 0.0;
}

// The picture's frames: from the packets the query listed, or read now.
VideoFrames::Result pictureFrames(const QString& sourcePath, const SourceFacts& facts, const QJsonObject& video,
                                  const VideoFrames::Header& header, const StopToken* stop, double chunkSeconds,
                                  int encodesAtOnce)
{
    if (!facts.packets)
        return VideoFrames::read(sourcePath, header, stop, chunkSeconds, encodesAtOnce);
    if (!facts.listingProblem.isEmpty())
        return FailureCause::ofProbe(
            facts.ending, QStringLiteral("The frames of %1 could not be listed: %2").arg(sourcePath, facts.listingProblem));
    const QJsonValue streamIndex = video.value(u"index"_s);
    QList<PacketListing::Packet> packets;
    for (const QJsonValue& value : *facts.packets) {
        const QJsonObject packet = value.toObject();
        if (packet.value(u"stream_index"_s) != streamIndex)
            continue;
        if (const std::optional<PacketListing::Packet> presented = PacketListing::presented(
                packet.value(u"pts_time"_s).toString(), packet.value(u"flags"_s).toString()))
            packets.append(*presented);
    }
    return VideoFrames::fromPackets(packets, header);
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

Result probe(const QString& sourcePath, const StopToken* stop, double chunkSeconds, int encodesAtOnce)
{
    const SourceFacts facts = readFacts(sourcePath, stop);
    // A query that made no progress would make none when asked why either.
    if (!facts.stall.isEmpty())
        return unreadable(facts.ending, facts.stall);
    const QJsonObject video = PictureStream::choose(facts.streams);
    const QList<QJsonObject> audio = audioStreams(facts);
    ProbedMetadata meta;
    meta.tc = startTimecode(facts);
    meta.rate = field(video, u"avg_frame_rate"_s);
    meta.audioCount = audio.size();
    meta.videoStream = PictureStream::placeAmongVideo(facts.streams, video);
    meta.videoTimeBase = field(video, u"time_base"_s);
    meta.timecodeRate = timecodeTrackRate(facts);
    meta.duration = number(field(facts.format, u"duration"_s)).value_or(0.0);
    meta.videoDuration = number(field(video, u"duration"_s)).value_or(0.0);
    meta.fileDate = fileDate(facts);
    const QSize size = displayedSize(video);
    meta.width = size.width();
    meta.height = size.height();
    if (stop && stop->stopRequested())
        return unreadable(ToolRun::Ending::stopped, stoppedDetail);
    if (meta.rate.isEmpty())
        return unreadable(facts.ending, noVideoDetail(facts), sourcePath, stop);
    const VideoFrames::Header header{meta.videoStream,
                                     meta.rate,
                                     video.value(u"r_frame_rate"_s) == video.value(u"avg_frame_rate"_s),
                                     number(field(facts.format, u"start_time"_s)).value_or(0.0),
                                     field(video, u"nb_frames"_s).toLongLong(),
                                     declaredEnd(video),
                                     field(video, u"id"_s)};
    const VideoFrames::Result frameResult = pictureFrames(sourcePath, facts, video, header, stop, chunkSeconds, encodesAtOnce);
    if (stop && stop->stopRequested())
        return unreadable(ToolRun::Ending::stopped, stoppedDetail);
    // Without its frames the plan and the checks have nothing to hold the proxy to.
    if (const Failure* failure = std::get_if<Failure>(&frameResult))
        return *failure;
    const VideoFrames::Frames& frames = std::get<VideoFrames::Frames>(frameResult);
    meta.frameCount = frames.count;
    meta.videoStart = frames.start;
    meta.frameTimes = frames.times;
    meta.keyFrames = frames.keyFrames;
    meta.containerStart = frames.containerStart;
    const std::optional<double> audioStart = earliestSound(audio);
    meta.audioStart = audioStart ? *audioStart - frames.containerStart : meta.videoStart;
    return meta;
}

} // namespace MetadataProbe
