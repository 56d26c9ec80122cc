/*
 * Finds the frames of a video stream by trying up to three sources in turn: the container's index,
 * a sparse read, and a listing of every packet. Packets from the index or the full listing go
 * through fromPackets, which puts them in time order and numbers them, while a sparse read hands
 * back finished frames. The smaller question of length and count is answered by summary, from a
 * proxy's index or else from one ffprobe query.
 */
#include "media/VideoFrames.h"

#include "media/ContainerIndex.h"
#include "media/FFmpegLocator.h"
#include "media/FrameRate.h"
#include "media/ProcessRunner.h"
#include "media/ProxyIndex.h"
#include "media/SparseFrames.h"


#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace VideoFrames {

namespace {

using PacketListing::Packet;

// Whether every frame starts where the rate puts it, to within the rounding
// of a millisecond time base. A container may state the average rate as the
// base rate of a stream whose frames come irregularly (Matroska does).
bool followsRate(const QList<Packet>& packets, const FrameRate& rate)
{
    constexpr double tolerance = 0.001;
    for (qsizetype frame = 0; frame < packets.size(); ++frame) {
        // Measured from the first packet rather than the previous one, so that small deviations
        // cannot add up unseen over a long stream.
        const double expected = packets.first().time + rate.frameStart(frame);
        if (std::abs(packets[frame].time - expected) > tolerance)
            return false;
    }
    return true;
}

} // namespace

Result read(const QString& path, const Header& header, const StopToken* stop, double chunkSeconds, int encodesAtOnce)
{
    if (std::optional<QList<Packet>> indexed = ContainerIndex::packets(path, header, stop))
        return fromPackets(*std::move(indexed), header);
    if (chunkSeconds > 0.0) {
        if (std::optional<Frames> frames = SparseFrames::read(path, header, chunkSeconds, encodesAtOnce, stop))
            return *std::move(frames);
    }
    // Only this last way can return a Failure; the two before it fall through when they give
    // nothing.
    std::variant<QList<Packet>, Failure> listed = PacketListing::list(path, header.videoStream, QString(), stop);
    if (const Failure* failure = std::get_if<Failure>(&listed))
        return *failure;
    return fromPackets(std::get<QList<Packet>>(std::move(listed)), header);
}

Frames fromPackets(QList<Packet> packets, const Header& header)
{
    // Packets come in decoding order; frames are shown in time order.
    std::stable_sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.time < b.time; });
    Frames frames;
    frames.count = packets.size();
    frames.containerStart = header.containerStart;
    // With a container start of 1.40 and a first packet at 1.48, start is 0.08.
    frames.start = packets.isEmpty() ? 0.0 : packets.first().time - header.containerStart;
    const std::optional<FrameRate> rate = FrameRate::parse(header.rateText);
    // Needs the sorted list: in decoding order, reordered frames would miss their expected times.
    // Rates that agree are not enough, the packets must bear them out.
    const bool constantRate = header.ratesAgree && rate && followsRate(packets, *rate);
    for (qsizetype frame = 0; frame < packets.size(); ++frame) {
        // The index after sorting is the frame's number in presentation order.
        if (packets[frame].isKey)
            frames.keyFrames.append(frame);
        if (!constantRate)
            frames.times.append(packets[frame].time - header.containerStart);
    }
    return frames;
}

Summary summary(const QString& path, const StopToken* stop, int handedFolder)
{
    if (std::optional<Summary> indexed = ProxyIndex::summary(path, stop, handedFolder))
        return *indexed;
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_packets"_s,
                                            u"-show_entries"_s, u"stream=duration,nb_read_packets"_s, u"-of"_s,
                                            u"json"_s, path},
                                           stop, QString(), handedFolder);
    Summary summary;
    // A failed run leaves seconds without a value and count at 0.
    if (!run.succeeded())
        return summary;
    const QJsonObject stream =
        QJsonDocument::fromJson(run.stdoutText.toUtf8()).object().value(u"streams"_s).toArray().first().toObject();
    bool ok = false;
    // ffprobe writes these values as JSON strings. A missing one becomes an empty text, which
    // fails to convert and leaves seconds unset.
    const double seconds = stream.value(u"duration"_s).toString().trimmed().toDouble(&ok);
    if (ok)
        summary.seconds = seconds;
    // The conversion sets ok afresh, so an unreadable duration does not discard a good count.
    const qint64 frames = stream.value(u"nb_read_packets"_s).toString().trimmed().toLongLong(&ok);
    summary.count = ok ? frames : 0;
    return summary;
}

} // namespace VideoFrames
