#include "media/ContainerIndex.h"

#include "media/FrameRate.h"
#include "media/IsoBoxes.h"
#include "media/MovieBox.h"
#include "media/SampleTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

using PacketListing::Packet;
using SampleTables::Track;

namespace ContainerIndex {

namespace {

// More samples than this are taken for a misstated table: days of pictures.
constexpr quint64 mostSamples = quint64(1) << 25;
// Likewise any span of an edit list longer than this, in seconds: a year.
constexpr double longestSeconds = 365.0 * 24 * 3600;
// How far the end of the stream may be from the end its header gives, in
// frames, and how far its average rate from the header's, as a share.
constexpr double endToleranceFrames = 2.0;
constexpr double rateTolerance = 0.02;

// What an edit list shows of a track's media, in the track's timescale: the
// samples whose composition times are from from (inclusive) until until,
// each moved by shift.
struct Window {
    qint64 from = 0;
    qint64 until = std::numeric_limits<qint64>::max();
    qint64 shift = 0;
    // Whether an edit list says all that; else the media is shown as it is.
    bool isEdited = false;
};

// ticks of one timescale in another, to the nearest.
qint64 rescaled(quint64 ticks, quint32 from, quint32 to)
{
    const long double value = (static_cast<long double>(ticks) * to) / from;
    return static_cast<qint64>(std::llround(value));
}

// Each sample's time in what the edit list shows, in decoding order; -1 for
// one it does not show. The first frame shown is put at the span's start
// (ffmpeg does so when the span starts between frames); nothing where the
// span ends before the last frame ends, or where leading empty spans come
// with a span that starts between frames, which is not certain to be shown
// as these times say.
std::optional<QList<qint64>> shownTimesOf(const QList<qint64>& compositionTimes, const Window& window)
{
    qint64 earliestShown = std::numeric_limits<qint64>::max();
    for (const qint64 time : compositionTimes) {
        if (time >= window.from)
            earliestShown = std::min(earliestShown, time - window.from);
    }
    const qint64 lead = window.isEdited && earliestShown != std::numeric_limits<qint64>::max() ? earliestShown : 0;
    if (lead > 0 && window.shift != 0)
        return std::nullopt;
    QList<qint64> shown;
    shown.reserve(compositionTimes.size());
    for (const qint64 time : compositionTimes) {
        if (time >= window.until)
            return std::nullopt;
        shown.append(time >= window.from ? time - window.from - lead : -1);
    }
    return shown;
}

// Leading empty spans, then one span of the media at its own rate.
std::optional<Window> windowOf(const Track& track, quint32 movieTimescale)
{
    if (track.edits.isEmpty())
        return Window{};
    const auto isSane = [movieTimescale](quint64 duration) {
        return double(duration) / double(movieTimescale) <= longestSeconds;
    };
    quint64 empty = 0;
    qsizetype edit = 0;
    for (; edit < track.edits.size() && track.edits[edit].mediaTime == -1; ++edit) {
        empty += track.edits[edit].duration;
        if (!isSane(track.edits[edit].duration) || !isSane(empty))
            return std::nullopt;
    }
    if (track.edits.size() - edit != 1)
        return std::nullopt;
    const SampleTables::Edit& shown = track.edits[edit];
    if (shown.rate != 0x10000 || shown.mediaTime < 0 || shown.duration == 0 || !isSane(shown.duration)
        || double(shown.mediaTime) / double(track.timescale) > longestSeconds)
        return std::nullopt;
    return Window{shown.mediaTime, shown.mediaTime + rescaled(shown.duration, movieTimescale, track.timescale),
                  rescaled(empty, movieTimescale, track.timescale), true};
}

// The videoStream-th picture track, when its ID is the stream's id.
const Track* pictureTrack(const SampleTables::Movie& movie, const VideoFrames::Header& header)
{
    qint64 place = 0;
    for (const Track& track : movie.tracks) {
        if (track.handler != IsoBoxes::type("vide"))
            continue;
        if (place++ != header.videoStream)
            continue;
        return QStringLiteral("0x%1").arg(track.id, 0, 16) == header.streamId ? &track : nullptr;
    }
    return nullptr;
}

// Each sample's composition time, in decoding order; nothing for a negative
// offset, or a sample but the last that lasts no time or more than 2^31
// ticks (which readers take for a negative length).
std::optional<QList<qint64>> compositionTimes(const Track& track)
{
    QList<qint64> times;
    times.reserve(qsizetype(track.sampleCount));
    qint64 decodeTime = 0;
    constexpr qint64 longestDuration = qint64(1) << 31;
    for (const SampleTables::Run& run : track.durations) {
        const bool isLastSample = &run == &track.durations.last() && run.count == 1;
        if (run.value >= longestDuration || (run.value == 0 && run.count > 0 && !isLastSample))
            return std::nullopt;
        for (quint32 i = 0; i < run.count; ++i) {
            times.append(decodeTime);
            decodeTime += run.value;
        }
    }
    qsizetype sample = 0;
    for (const SampleTables::Run& run : track.compositionOffsets) {
        if (run.value < 0)
            return std::nullopt;
        for (quint32 i = 0; i < run.count; ++i)
            times[sample++] += run.value;
    }
    return times;
}

QList<bool> keyFlags(const Track& track)
{
    QList<bool> isKey(qsizetype(track.sampleCount), !track.syncSamples.has_value());
    if (track.syncSamples) {
        for (const quint32 sample : *track.syncSamples) {
            if (sample >= 1 && sample <= track.sampleCount)
                isKey[qsizetype(sample) - 1] = true;
        }
    }
    return isKey;
}

// A time as ffprobe prints it (to the microsecond) and reads back.
double printedSeconds(qint64 ticks, quint32 timescale)
{
    return QString::asprintf("%f", double(ticks) * (1.0 / double(timescale))).toDouble();
}

// Whether the packets end and run at the rate the header gives.
bool agreesWithHeader(const QList<Packet>& packets, double lastLength, const VideoFrames::Header& header)
{
    const std::optional<FrameRate> rate = FrameRate::parse(header.rateText);
    if (!rate || packets.isEmpty() || header.declaredEnd <= 0.0)
        return false;
    const auto [first, last] = std::minmax_element(packets.begin(), packets.end(),
                                                   [](const Packet& a, const Packet& b) { return a.time < b.time; });
    const double end = last->time + lastLength;
    const double span = end - first->time;
    const double frameLength = 1.0 / rate->perSecond();
    return std::abs(end - header.declaredEnd) <= endToleranceFrames * frameLength && span > 0.0
        && std::abs(double(packets.size()) / span / rate->perSecond() - 1.0) <= rateTolerance;
}

} // namespace

std::optional<QList<Packet>> packets(const QString& path, const VideoFrames::Header& header, const StopToken* stop)
{
    if (header.streamId.isEmpty() || header.declaredPackets <= 0)
        return std::nullopt;
    const std::optional<MovieBox::Read> read = MovieBox::read(path, stop);
    const std::optional<SampleTables::Movie> movie = read ? SampleTables::parse(read->body) : std::nullopt;
    const Track* track = movie ? pictureTrack(*movie, header) : nullptr;
    // An stss that lists no sample is not certain to mean none is a keyframe.
    const bool listsNoSync = track && track->syncSamples && track->syncSamples->isEmpty();
    if (!track || listsNoSync || track->hasSampleGroups || track->sampleCount != quint64(header.declaredPackets)
        || track->sampleCount > mostSamples || track->sampleCount == 0)
        return std::nullopt;
    // Samples the file cannot hold are not read as the tables say.
    if (track->lastChunkOffset >= quint64(read->fileSize) || track->sampleBytes > quint64(read->fileSize))
        return std::nullopt;
    const std::optional<Window> window = windowOf(*track, movie->timescale);
    const std::optional<QList<qint64>> times = compositionTimes(*track);
    if (!window || !times)
        return std::nullopt;
    const std::optional<QList<qint64>> shownTimes = shownTimesOf(*times, *window);
    if (!shownTimes)
        return std::nullopt;

    const QList<bool> isKey = keyFlags(*track);
    QList<Packet> shown;
    for (qsizetype sample = 0; sample < times->size(); ++sample) {
        if ((*shownTimes)[sample] >= 0)
            shown.append({printedSeconds((*shownTimes)[sample] + window->shift, track->timescale), isKey[sample]});
    }
    const double lastLength = double(track->durations.last().value) / double(track->timescale);
    if (!agreesWithHeader(shown, lastLength, header))
        return std::nullopt;
    return shown;
}

} // namespace ContainerIndex
