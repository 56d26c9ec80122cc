#include "media/ProxyIndex.h"

#include "media/IsoBoxes.h"
#include "media/MovieBox.h"
#include "media/SampleTables.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>


using SampleTables::Track;

namespace ProxyIndex {

namespace {

// More samples than this are not worth holding the offsets of: days of
// pictures.
constexpr quint64 mostSamples = quint64(1) << 25;

// ticks of one timescale in another, to the nearest.
quint64 rescaled(quint64 ticks, quint32 from, quint32 to)
{
    return static_cast<quint64>(std::llround((static_cast<long double>(ticks) * to) / from));
}

// Whether every track's samples lie inside a file of fileSize bytes.
bool holdsEverySample(const SampleTables::Movie& movie, qint64 fileSize)
{
    return std::all_of(movie.tracks.begin(), movie.tracks.end(),
                       [fileSize](const Track& track) { return track.dataEnd && *track.dataEnd <= quint64(fileSize); });
}

// The one picture track; nothing when there is none or more than one.
const Track* onlyPictureTrack(const SampleTables::Movie& movie)
{
    const Track* picture = nullptr;
    for (const Track& track : movie.tracks) {
        if (track.handler != IsoBoxes::type("vide"))
            continue;
        if (picture)
            return nullptr;
        picture = &track;
    }
    return picture;
}

// When the samples are shown, in the track's ticks.
struct CompositionSpan {
    // The first and the last frame's start.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
};

// Nothing for a negative offset or a table that does not cover every sample.
std::optional<CompositionSpan> compositionSpanOf(const Track& track)
{
    QList<qint64> offsets;
    for (const SampleTables::Run& run : track.compositionOffsets) {
        if (run.value < 0)
            return std::nullopt;
        offsets.insert(offsets.size(), run.count, run.value);
    }
    if (!offsets.isEmpty() && quint64(offsets.size()) != track.sampleCount)
        return std::nullopt;
    CompositionSpan span;
    qint64 decodeTime = 0;
    qsizetype sample = 0;
    for (const SampleTables::Run& run : track.durations) {
        for (quint32 i = 0; i < run.count; ++i, ++sample) {
            const qint64 shown = decodeTime + (offsets.isEmpty() ? 0 : offsets[sample]);
            span.first = std::min(span.first, shown);
            span.last = std::max(span.last, shown);
            decodeTime += run.value;
        }
    }
    return span;
}

// What its samples last together (stts), or its media header where that
// says less.
quint64 mediaLength(const Track& track)
{
    quint64 total = 0;
    for (const SampleTables::Run& run : track.durations)
        total += quint64(run.count) * quint64(run.value);
    return std::min(total, track.mediaDuration);
}

// The stream's length in its own ticks when its edit list shows every
// frame: none, or empty spans and then one span at the media's own rate
// from no later than the first frame's start until after the last one's.
// The length is the media's, or the span's where that is shorter.
std::optional<quint64> lengthShowingEveryFrame(const Track& track, quint32 movieTimescale)
{
    const std::optional<CompositionSpan> span = compositionSpanOf(track);
    if (!span)
        return std::nullopt;
    if (track.edits.isEmpty())
        return mediaLength(track);
    const auto shown = std::find_if(track.edits.begin(), track.edits.end(),
                                    [](const SampleTables::Edit& edit) { return edit.mediaTime != -1; });
    if (movieTimescale == 0 || shown == track.edits.end() || shown != track.edits.end() - 1 || shown->rate != 0x10000
        || shown->mediaTime > span->first)
        return std::nullopt;
    const quint64 shownLength = rescaled(shown->duration, movieTimescale, track.timescale);
    if (shownLength > quint64(std::numeric_limits<qint64>::max() / 2)
        || shown->mediaTime + qint64(shownLength) <= span->last)
        return std::nullopt;
    return std::min(mediaLength(track), shownLength);
}

// A length as ffprobe prints it (to the microsecond) and reads back.
double printedSeconds(quint64 ticks, quint32 timescale)
{
    return QString::asprintf("%f", double(ticks) * (1.0 / double(timescale))).toDouble();
}

} // namespace

std::optional<VideoFrames::Summary> summary(const QString& path, const StopToken* stop, int handedFolder)
{
    const std::optional<MovieBox::Read> read = MovieBox::read(path, stop, handedFolder);
    const std::optional<SampleTables::Movie> movie = read ? SampleTables::parse(read->body) : std::nullopt;
    if (!movie || !holdsEverySample(*movie, read->fileSize))
        return std::nullopt;
    const Track* picture = onlyPictureTrack(*movie);
    if (!picture || picture->sampleCount == 0 || picture->sampleCount > mostSamples || picture->durations.isEmpty())
        return std::nullopt;
    const std::optional<quint64> length = lengthShowingEveryFrame(*picture, movie->timescale);
    if (!length)
        return std::nullopt;
    VideoFrames::Summary found;
    found.count = qint64(picture->sampleCount);
    found.seconds = printedSeconds(*length, picture->timescale);
    return found;
}

} // namespace ProxyIndex
