#include "media/SparseFrames.h"

#include "media/EncodePlan.h"
#include "media/FrameRate.h"
#include "media/PacketListing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using PacketListing::Packet;

namespace SparseFrames {

namespace {

// The stream's first and last seconds read: more than frames are reordered by.
constexpr double edgeSeconds = 1.0;
// A read around a chunk's end lasts this long from where it lands; it is made
// longer, up to the longest, when the keyframe it looks for is not in it.
constexpr double firstReadSeconds = 2.0;
constexpr double longestReadSeconds = 64.0;
// A read around a chunk's end starts this long before the frame it looks
// from, so that it lands on a keyframe shown before that frame even when the
// keyframe is stored ahead of frames shown before it.
constexpr double leadSeconds = 0.5;
// How far a start may be from the rate's grid: the rounding of a millisecond time base.
constexpr double tolerance = 0.001;
// Shorter streams are listed whole: reading them in parts would save little.
constexpr double shortestSparseSeconds = 16.0;

// The frames of a constant rate, numbered from the first one's start.
class Grid {
public:
    Grid(double firstStart, const FrameRate& rate)
        : m_first(firstStart)
        , m_rate(rate)
    {
    }

    // The frame that starts at time, nothing when none does.
    std::optional<qint64> frameAt(double time) const
    {
        const double fromFirst = time - m_first;
        const qint64 frame = std::llround(fromFirst * m_rate.perSecond());
        if (frame < 0 || std::abs(fromFirst - m_rate.frameStart(frame)) > tolerance)
            return std::nullopt;
        return frame;
    }

    double startOf(qint64 frame) const { return m_first + m_rate.frameStart(frame); }

private:
    double m_first;
    FrameRate m_rate;
};

std::optional<QList<Packet>> packetsIn(const QString& path, const VideoFrames::Header& header,
                                       const QString& intervals, const StopToken* stop)
{
    std::variant<QList<Packet>, Failure> listed = PacketListing::list(path, header.videoStream, intervals, stop);
    QList<Packet>* packets = std::get_if<QList<Packet>>(&listed);
    if (!packets || packets->isEmpty())
        return std::nullopt;
    return std::move(*packets);
}

bool allOnGrid(const QList<Packet>& packets, const Grid& grid)
{
    return std::all_of(packets.begin(), packets.end(),
                       [&grid](const Packet& packet) { return grid.frameAt(packet.time).has_value(); });
}

double earliest(const QList<Packet>& packets)
{
    return std::min_element(packets.begin(), packets.end(),
                            [](const Packet& a, const Packet& b) { return a.time < b.time; })
        ->time;
}

double latest(const QList<Packet>& packets)
{
    return std::max_element(packets.begin(), packets.end(),
                            [](const Packet& a, const Packet& b) { return a.time < b.time; })
        ->time;
}

QString fromSeek(double seconds)
{
    return EncodePlanning::seekText(std::max(0.0, seconds)) + QLatin1Char('%');
}

struct KeyFrameSearch {
    enum class Outcome { found, noneBeforeTheEnd, unknown };
    Outcome outcome = Outcome::unknown;
    qint64 frame = 0;
};

// The earliest keyframe at or after frame target. The read lands on a
// keyframe shown no later than the target and goes on packet by packet, so
// every keyframe from there to the one found is among its packets.
KeyFrameSearch keyFrameFrom(const QString& path, const VideoFrames::Header& header, const Grid& grid, qint64 target,
                            qint64 count, const StopToken* stop)
{
    const double targetStart = grid.startOf(target);
    for (double length = firstReadSeconds; length <= longestReadSeconds; length *= 2) {
        const QString interval = fromSeek(targetStart - leadSeconds) + QLatin1Char('+') + QString::number(length);
        const std::optional<QList<Packet>> packets = packetsIn(path, header, interval, stop);
        if (!packets || !allOnGrid(*packets, grid))
            return {};
        const Packet& landing = packets->first();
        if (!landing.isKey || landing.time > targetStart + tolerance)
            return {};
        std::optional<qint64> found;
        for (const Packet& packet : *packets) {
            const qint64 frame = *grid.frameAt(packet.time);
            if (packet.isKey && frame >= target && (!found || frame < *found))
                found = frame;
        }
        if (found && *found < count)
            return {KeyFrameSearch::Outcome::found, *found};
        if (found || *grid.frameAt(latest(*packets)) >= count - 1)
            return {KeyFrameSearch::Outcome::noneBeforeTheEnd, 0};
    }
    return {};
}

// The keyframe search of every target, several at once: each is a few short
// runs on one core, mostly spent starting ffprobe, and one after another
// they held back the first encode of a long source.
std::vector<KeyFrameSearch> keyFramesFrom(const QString& path, const VideoFrames::Header& header, const Grid& grid,
                                          const QList<qint64>& targets, qint64 count, const StopToken* stop,
                                          int searchesAtOnce)
{
    std::vector<KeyFrameSearch> found(targets.size());
    std::atomic<qsizetype> next = 0;
    const auto searchNext = [&] {
        for (qsizetype i = next++; i < targets.size(); i = next++)
            found[i] = keyFrameFrom(path, header, grid, targets[i], count, stop);
    };
    std::vector<std::thread> searchers;
    const qsizetype searchersNeeded = std::min<qsizetype>(std::max(1, searchesAtOnce), targets.size());
    for (qsizetype i = 0; i < searchersNeeded; ++i)
        searchers.emplace_back(searchNext);
    for (std::thread& searcher : searchers)
        searcher.join();
    return found;
}

} // namespace

std::optional<VideoFrames::Frames> read(const QString& path, const VideoFrames::Header& header, double chunkSeconds,
                                        int encodesAtOnce, const StopToken* stop)
{
    const std::optional<FrameRate> rate = FrameRate::parse(header.rateText);
    if (!header.ratesAgree || !rate || header.declaredPackets < rate->framesIn(shortestSparseSeconds)
        || header.declaredEnd <= 0.0)
        return std::nullopt;

    // The stream's two ends are read at once.
    std::optional<QList<Packet>> ending;
    std::thread endingReader(
        [&] { ending = packetsIn(path, header, fromSeek(header.declaredEnd - edgeSeconds), stop); });
    const std::optional<QList<Packet>> opening =
        packetsIn(path, header, QStringLiteral("%+") + QString::number(edgeSeconds), stop);
    endingReader.join();
    if (!opening)
        return std::nullopt;
    const Grid grid(earliest(*opening), *rate);
    if (!ending || !allOnGrid(*opening, grid) || !allOnGrid(*ending, grid))
        return std::nullopt;
    const qint64 count = *grid.frameAt(latest(*ending)) + 1;
    if (count != header.declaredPackets)
        return std::nullopt;

    VideoFrames::Frames frames;
    frames.count = count;
    frames.start = grid.startOf(0) - header.containerStart;
    frames.containerStart = header.containerStart;
    const auto firstFrame = std::find_if(opening->begin(), opening->end(),
                                         [&grid](const Packet& packet) { return *grid.frameAt(packet.time) == 0; });
    if (firstFrame != opening->end() && firstFrame->isKey)
        frames.keyFrames.append(0);
    // The cuts of EncodePlanning::plan at a constant rate: equal shares of the frames.
    const qint64 chunks = EncodePlanning::chunkCount(rate->frameStart(count), chunkSeconds, encodesAtOnce);
    const qint64 perChunk = (count + chunks - 1) / chunks;
    QList<qint64> plannedCuts;
    for (qint64 chunk = 1; chunk < chunks && chunk * perChunk < count; ++chunk)
        plannedCuts.append(chunk * perChunk);
    const std::vector<KeyFrameSearch> searched =
        keyFramesFrom(path, header, grid, plannedCuts, count, stop, encodesAtOnce);
    qint64 chunkStart = 0;
    for (qsizetype chunk = 0; chunk < plannedCuts.size(); ++chunk) {
        const qint64 cut = std::max(plannedCuts[chunk], chunkStart + 1);
        if (cut >= count)
            break;
        // A chunk whose keyframe lies past the next planned cut moves that cut on.
        const KeyFrameSearch next = cut == plannedCuts[chunk] ? searched[chunk]
                                                               : keyFrameFrom(path, header, grid, cut, count, stop);
        if (next.outcome == KeyFrameSearch::Outcome::unknown)
            return std::nullopt;
        if (next.outcome == KeyFrameSearch::Outcome::noneBeforeTheEnd)
            break;
        frames.keyFrames.append(next.frame);
        chunkStart = next.frame;
    }
    return frames;
}

} // namespace SparseFrames
