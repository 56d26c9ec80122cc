#include "media/VideoFrames.h"

#include "media/FailureCause.h"
#include "media/FFmpegLocator.h"
#include "media/FrameRate.h"
#include "media/ProcessRunner.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace VideoFrames {

namespace {

struct Packet {
    double time;
    bool isKey;
};

// The packets a decoder presents, in decoding order. ffprobe marks a packet
// that an edit list drops with a D in its flags.
std::variant<QList<Packet>, Failure> presentedPackets(const QString& path, qint64 videoStream,
                                                      const StopToken* stop)
{
    const QString picture = u"v:"_s + QString::number(videoStream);
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, picture, u"-show_entries"_s,
                                            u"packet=pts_time,flags"_s, u"-of"_s, u"csv=p=0"_s, path},
                                           stop);
    if (!run.succeeded()) {
        const QString words = run.problem().isEmpty() ? run.stderrText.trimmed() : run.problem();
        return FailureCause::ofProbe(run.ending,
                                     QStringLiteral("The frames of %1 could not be listed: %2").arg(path, words));
    }
    QList<Packet> packets;
    for (const QStringView line : QStringView(run.stdoutText).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        const QStringView flags = line.mid(comma + 1).trimmed();
        bool ok = false;
        const double time = line.left(comma).toDouble(&ok);
        if (ok && std::isfinite(time) && !flags.contains(u'D'))
            packets.append({time, flags.contains(u'K')});
    }
    return packets;
}

// Whether every frame starts where the rate puts it, to within the rounding
// of a millisecond time base. A container may state the average rate as the
// base rate of a stream whose frames come irregularly (Matroska does).
bool followsRate(const QList<Packet>& packets, const FrameRate& rate)
{
    constexpr double tolerance = 0.001;
    for (qsizetype frame = 0; frame < packets.size(); ++frame) {
        const double expected = packets.first().time + rate.frameStart(frame);
        if (std::abs(packets[frame].time - expected) > tolerance)
            return false;
    }
    return true;
}

} // namespace

Result read(const QString& path, const Header& header, const StopToken* stop)
{
    std::variant<QList<Packet>, Failure> listed = presentedPackets(path, header.videoStream, stop);
    if (const Failure* failure = std::get_if<Failure>(&listed))
        return *failure;
    QList<Packet> packets = std::get<QList<Packet>>(std::move(listed));
    // Packets come in decoding order; frames are shown in time order.
    std::stable_sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.time < b.time; });
    Frames frames;
    frames.count = packets.size();
    frames.containerStart = header.containerStart;
    frames.start = packets.isEmpty() ? 0.0 : packets.first().time - header.containerStart;
    const std::optional<FrameRate> rate = FrameRate::parse(header.rateText);
    const bool constantRate = header.ratesAgree && rate && followsRate(packets, *rate);
    for (qsizetype frame = 0; frame < packets.size(); ++frame) {
        if (packets[frame].isKey)
            frames.keyFrames.append(frame);
        if (!constantRate)
            frames.times.append(packets[frame].time - header.containerStart);
    }
    return frames;
}

Summary summary(const QString& path, const StopToken* stop, int handedFolder)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_packets"_s,
                                            u"-show_entries"_s, u"stream=duration,nb_read_packets"_s, u"-of"_s,
                                            u"json"_s, path},
                                           stop, QString(), handedFolder);
    Summary summary;
    if (!run.succeeded())
        return summary;
    const QJsonObject stream =
        QJsonDocument::fromJson(run.stdoutText.toUtf8()).object().value(u"streams"_s).toArray().first().toObject();
    bool ok = false;
    const double seconds = stream.value(u"duration"_s).toString().trimmed().toDouble(&ok);
    if (ok)
        summary.seconds = seconds;
    const qint64 frames = stream.value(u"nb_read_packets"_s).toString().trimmed().toLongLong(&ok);
    summary.count = ok ? frames : 0;
    return summary;
}

} // namespace VideoFrames
