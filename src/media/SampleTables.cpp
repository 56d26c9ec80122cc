/*
 * Turns the body of an MP4 movie box into one record per track. parse walks the top boxes and
 * hands each trak to trackOf, which gathers the boxes below it through small readers. Each reader
 * moves a Fields cursor through a box strictly in layout order, version first, so a skipped or
 * reordered read shifts every later value. trackOf then checks the tables against one another by
 * their sample counts, and dataEndOf relies on that agreement. A required box that is missing or
 * unreadable makes parse give nothing for the whole movie; only a track's dataEnd may stay empty
 * in a track that is accepted.
 */
#include "media/SampleTables.h"

#include "media/IsoBoxes.h"

#include <algorithm>
#include <limits>
#include <utility>

using IsoBoxes::Fields;
using IsoBoxes::type;

namespace SampleTables {

namespace {

// More samples than a track's 32-bit counts can hold are a misread table.
constexpr quint64 mostSamples = quint64(1) << 32;

// The version of a full box, its flags skipped.
quint8 version(Fields& fields)
{
    // Moves the cursor four bytes on in all, so it must be the first read of a box, and be made
    // just once.
    const quint8 value = fields.u8();
    fields.skip(3);
    return value;
}

// A box holding count entries of entryBytes each after its version and count.
std::optional<quint32> entryCount(Fields& fields, qsizetype entryBytes)
{
    // The count comes from the file, so it is checked against the bytes left before a caller
    // reserves memory or loops by it.
    const quint32 count = fields.u32();
    if (!fields.holds(count, entryBytes))
        return std::nullopt;
    return count;
}

std::optional<quint32> trackId(QByteArrayView tkhd)
{
    Fields fields(tkhd);
    // Two times come before the id: 64 bits each in version 1 (16 bytes), 32 bits each otherwise
    // (8 bytes). The argument is evaluated before skip runs, so the skip starts after the version
    // and flags.
    fields.skip(version(fields) == 1 ? 16 : 8);
    const quint32 id = fields.u32();
    return fields.failed() ? std::nullopt : std::optional(id);
}

// The timescale of an mvhd or mdhd box, which lay it out alike.
std::optional<quint32> timescaleOf(QByteArrayView header)
{
    Fields fields(header);
    fields.skip(version(fields) == 1 ? 16 : 8);
    const quint32 timescale = fields.u32();
    // A timescale of 0 is refused because lengths are divided by it later.
    return fields.failed() || timescale == 0 ? std::nullopt : std::optional(timescale);
}

// The duration of an mdhd box, after its timescale.
std::optional<quint64> mediaDurationOf(QByteArrayView mdhd)
{
    Fields fields(mdhd);
    const bool wide = version(fields) == 1;
    // The two times and the 32-bit timescale are passed over: 8 + 8 + 4 = 20 bytes in version 1, 4
    // + 4 + 4 = 12 otherwise.
    fields.skip(wide ? 20 : 12);
    const quint64 duration = wide ? fields.u64() : fields.u32();
    return fields.failed() ? std::nullopt : std::optional(duration);
}

std::optional<quint32> handlerOf(QByteArrayView hdlr)
{
    Fields fields(hdlr);
    // Four bytes of version and flags, then four that are predefined, come before the handler
    // type.
    fields.skip(8);
    const quint32 handler = fields.u32();
    return fields.failed() ? std::nullopt : std::optional(handler);
}

std::optional<QList<Edit>> editsOf(QByteArrayView elst)
{
    Fields fields(elst);
    const bool wide = version(fields) == 1;
    // An entry is a duration, a media time and a 32-bit rate: 8 + 8 + 4 bytes in version 1, 4 + 4
    // + 4 otherwise.
    const std::optional<quint32> count = entryCount(fields, wide ? 20 : 12);
    if (!count)
        return std::nullopt;
    QList<Edit> edits;
    for (quint32 i = 0; i < *count; ++i) {
        Edit edit;
        edit.duration = wide ? fields.u64() : fields.u32();
        // The narrow form goes through qint32 to keep its sign: 0xFFFFFFFF has to become -1, the
        // mark of an empty edit, and not 4294967295.
        edit.mediaTime = wide ? qint64(fields.u64()) : qint64(qint32(fields.u32()));
        // The rate is 16.16 fixed point, so normal speed is 0x10000.
        edit.rate = qint32(fields.u32());
        edits.append(edit);
    }
    return edits;
}

// The runs of an stts or ctts box; a ctts of version 1 holds signed offsets.
std::optional<QList<Run>> runsOf(QByteArrayView table, bool signedValues)
{
    Fields fields(table);
    // version stands on the left so that it runs for stts too; the other way round, && would skip
    // it there and the count would be read from the version and flags.
    const bool isSigned = version(fields) == 1 && signedValues;
    const std::optional<quint32> count = entryCount(fields, 8);
    if (!count)
        return std::nullopt;
    QList<Run> runs;
    runs.reserve(*count);
    for (quint32 i = 0; i < *count; ++i) {
        Run run;
        run.count = fields.u32();
        const quint32 value = fields.u32();
        run.value = isSigned ? qint64(qint32(value)) : qint64(value);
        runs.append(run);
    }
    return runs;
}

std::optional<QList<quint32>> syncSamplesOf(QByteArrayView stss)
{
    Fields fields(stss);
    // Called only to move past the version and flags.
    version(fields);
    const std::optional<quint32> count = entryCount(fields, 4);
    if (!count)
        return std::nullopt;
    QList<quint32> samples;
    samples.reserve(*count);
    for (quint32 i = 0; i < *count; ++i)
        samples.append(fields.u32());
    return samples;
}

// How many samples a track has, and the sum of their sizes.
struct SampleSizes {
    quint64 count = 0;
    quint64 bytes = 0;
};

// The samples an stsz or stz2 box counts and their bytes, when its table holds them all.
std::optional<SampleSizes> sampleSizesOf(const QList<IsoBoxes::Box>& table)
{
    for (const IsoBoxes::Box& box : table) {
        Fields fields(box.body);
        version(fields);
        if (box.type == type("stsz")) {
            const quint32 size = fields.u32();
            const quint32 count = fields.u32();
            // A size other than 0 is shared by all samples and no table follows; with 0, one
            // 32-bit size per sample does, and must fit in the box.
            if (fields.failed() || (size == 0 && !fields.holds(count, 4)))
                return std::nullopt;
            SampleSizes sizes{count, quint64(size) * count};
            for (quint32 i = 0; size == 0 && i < count; ++i)
                sizes.bytes += fields.u32();
            return sizes;
        }
        if (box.type == type("stz2")) {
            // Three reserved bytes come before the width of a size in bits.
            fields.skip(3);
            const quint8 fieldBits = fields.u8();
            const quint32 count = fields.u32();
            // The table's length is rounded up to whole bytes: 5 samples of 4 bits need (20 + 7) /
            // 8 = 3.
            if (fields.failed() || (fieldBits != 4 && fieldBits != 8 && fieldBits != 16)
                || !fields.holds((quint64(count) * fieldBits + 7) / 8, 1))
                return std::nullopt;
            SampleSizes sizes{count, 0};
            for (quint32 i = 0; fieldBits != 4 && i < count; ++i)
                sizes.bytes += fieldBits == 8 ? fields.u8() : fields.u16();
            // Two 4-bit sizes share a byte, the earlier sample in the high half. With an odd count
            // the low half of the last byte is padding and is not added.
            for (quint32 i = 0; fieldBits == 4 && i < count; i += 2) {
                const quint8 pair = fields.u8();
                sizes.bytes += (pair >> 4) + (i + 1 < count ? (pair & 0x0f) : 0);
            }
            return sizes;
        }
    }
    return std::nullopt;
}

// The number of chunks, and the largest offset among them.
struct Chunks {
    quint64 count = 0;
    quint64 lastOffset = 0;
};

std::optional<Chunks> chunksOf(const QList<IsoBoxes::Box>& table)
{
    for (const IsoBoxes::Box& box : table) {
        if (box.type != type("stco") && box.type != type("co64"))
            continue;
        Fields fields(box.body);
        version(fields);
        const bool wide = box.type == type("co64");
        const std::optional<quint32> count = entryCount(fields, wide ? 8 : 4);
        if (!count)
            return std::nullopt;
        Chunks chunks{*count, 0};
        // The largest offset is sought rather than the last entry taken, as chunks need not lie in
        // the file in the order of the table.
        for (quint32 i = 0; i < *count; ++i)
            chunks.lastOffset = std::max<quint64>(chunks.lastOffset, wide ? fields.u64() : fields.u32());
        return chunks;
    }
    return std::nullopt;
}

// The samples stsc puts into the chunks that stco or co64 lists.
std::optional<quint64> samplesInChunks(QByteArrayView stsc, quint64 chunks)
{
    Fields fields(stsc);
    version(fields);
    const std::optional<quint32> count = entryCount(fields, 12);
    if (!count)
        return std::nullopt;
    // An entry holds from its first chunk until the next entry's. With 5 chunks and the entries
    // (1, 3 samples) and (4, 2 samples), the loop adds (4 - 1) * 3 = 9 and the step after it (6 -
    // 4) * 2 = 4: 13 samples.
    quint64 samples = 0;
    quint64 firstChunk = 0;
    quint64 perChunk = 0;
    for (quint32 i = 0; i < *count; ++i) {
        const quint64 nextFirst = fields.u32();
        const quint32 nextPerChunk = fields.u32();
        fields.skip(4);
        // Chunks are numbered from 1 and the entries must strictly ascend. As firstChunk starts at
        // 0, this also refuses a first entry of 0, and it keeps the subtractions below from
        // wrapping.
        if (nextFirst <= firstChunk || nextFirst > chunks)
            return std::nullopt;
        // Dividing the limit instead of multiplying the counts keeps the test itself from
        // overflowing; perChunk is tested first because it is the divisor.
        if (firstChunk > 0 && perChunk > 0 && nextFirst - firstChunk > mostSamples / perChunk)
            return std::nullopt;
        if (firstChunk > 0)
            samples += (nextFirst - firstChunk) * perChunk;
        firstChunk = nextFirst;
        perChunk = nextPerChunk;
    }
    // The last entry has no successor and runs through the final chunk, so chunks + 1 stands in
    // for the next first chunk.
    if (firstChunk > 0 && perChunk > 0 && chunks + 1 - firstChunk > mostSamples / perChunk)
        return std::nullopt;
    if (firstChunk > 0)
        samples += (chunks + 1 - firstChunk) * perChunk;
    return samples;
}

// The pointer leads into table, and is good only while that list lives unchanged.
const IsoBoxes::Box* boxOf(const QList<IsoBoxes::Box>& table, quint32 boxType)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [boxType](const IsoBoxes::Box& box) { return box.type == boxType; });
    return found == table.end() ? nullptr : &*found;
}

// Where the furthest sample ends: each chunk (stco or co64) holds the
// samples stsc gives it, one after another, with the sizes of stsz. The
// tables' counts are already known to agree.
std::optional<quint64> dataEndOf(const QList<IsoBoxes::Box>& table)
{
    const IsoBoxes::Box* stsz = boxOf(table, type("stsz"));
    const IsoBoxes::Box* stsc = boxOf(table, type("stsc"));
    const IsoBoxes::Box* stco = boxOf(table, type("stco"));
    const IsoBoxes::Box* co64 = boxOf(table, type("co64"));
    const IsoBoxes::Box* offsetBox = stco ? stco : co64;
    // Sizes are taken from stsz alone here, so a track with only an stz2 gets no data end.
    if (!stsz || !stsc || !offsetBox)
        return std::nullopt;
    Fields sizes(stsz->body);
    version(sizes);
    const quint64 commonSize = sizes.u32();
    sizes.skip(4);
    Fields offsets(offsetBox->body);
    version(offsets);
    const quint32 chunkCount = offsets.u32();
    Fields runs(stsc->body);
    version(runs);
    quint32 runsLeft = runs.u32();
    // The chunk from which the next run of stsc counts, and its samples per chunk.
    const auto nextRun = [&runs, &runsLeft]() -> std::pair<quint64, quint64> {
        // Past the last run comes a chunk number that the loop below never reaches, as chunkCount
        // has 32 bits; the current samples per chunk then hold to the end.
        if (runsLeft == 0)
            return {std::numeric_limits<quint64>::max(), 0};
        --runsLeft;
        const quint64 firstChunk = runs.u32();
        const quint64 perChunk = runs.u32();
        runs.skip(4);
        return {firstChunk, perChunk};
    };
    std::pair<quint64, quint64> upcoming = nextRun();
    quint64 perChunk = 0;
    quint64 end = 0;
    for (quint64 chunk = 1; chunk <= chunkCount; ++chunk) {
        if (chunk == upcoming.first) {
            perChunk = upcoming.second;
            upcoming = nextRun();
        }
        const quint64 offset = offsetBox == co64 ? offsets.u64() : offsets.u32();
        // Both factors come from 32-bit fields, so the product fits. With a common size of 0 it is
        // 0, and the loop adds the sizes one by one: a chunk at 1000 with samples of 10 and 20
        // bytes ends at 1030.
        quint64 bytes = commonSize * perChunk;
        for (quint64 sample = 0; commonSize == 0 && sample < perChunk; ++sample)
            bytes += sizes.u32();
        // Tested before adding, since a wrapped sum would look like a small end and let a damaged
        // table pass as lying inside the file.
        if (offset > std::numeric_limits<quint64>::max() - bytes)
            return std::nullopt;
        end = std::max(end, offset + bytes);
    }
    // A read past the end of a box is asked about once here, for all three cursors, before the
    // result is used.
    if (sizes.failed() || offsets.failed() || runs.failed())
        return std::nullopt;
    return end;
}

// Summed in 64 bits, so that 32-bit run counts cannot wrap round to a matching total.
quint64 runTotal(const QList<Run>& runs)
{
    quint64 total = 0;
    for (const Run& run : runs)
        total += run.count;
    return total;
}

std::optional<Track> trackOf(QByteArrayView trak)
{
    const std::optional<QByteArrayView> tkhd = IsoBoxes::child(trak, type("tkhd"));
    const std::optional<QByteArrayView> mdia = IsoBoxes::child(trak, type("mdia"));
    if (!tkhd || !mdia)
        return std::nullopt;
    const std::optional<QByteArrayView> mdhd = IsoBoxes::child(*mdia, type("mdhd"));
    const std::optional<QByteArrayView> hdlr = IsoBoxes::child(*mdia, type("hdlr"));
    const std::optional<QByteArrayView> minf = IsoBoxes::child(*mdia, type("minf"));
    const std::optional<QByteArrayView> stbl = minf ? IsoBoxes::child(*minf, type("stbl")) : std::nullopt;
    const std::optional<QList<IsoBoxes::Box>> table = stbl ? IsoBoxes::inside(*stbl) : std::nullopt;
    if (!mdhd || !hdlr || !table)
        return std::nullopt;

    Track track;
    const std::optional<quint32> id = trackId(*tkhd);
    const std::optional<quint32> timescale = timescaleOf(*mdhd);
    const std::optional<quint32> handler = handlerOf(*hdlr);
    const std::optional<quint64> mediaDuration = mediaDurationOf(*mdhd);
    if (!id || !timescale || !handler || !mediaDuration)
        return std::nullopt;
    track.id = *id;
    track.timescale = *timescale;
    track.mediaDuration = *mediaDuration;
    track.handler = *handler;
    // A track may have no edit list, and edits then stays empty; but an edts without a readable
    // elst refuses the track, so that the two cases are not confused.
    if (const std::optional<QByteArrayView> edts = IsoBoxes::child(trak, type("edts"))) {
        const std::optional<QByteArrayView> elst = IsoBoxes::child(*edts, type("elst"));
        std::optional<QList<Edit>> edits = elst ? editsOf(*elst) : std::nullopt;
        if (!edits)
            return std::nullopt;
        track.edits = *std::move(edits);
    }

    // Read ahead of the loop because its checks need the sample and chunk counts, in whatever
    // order the boxes lie.
    const std::optional<SampleSizes> samples = sampleSizesOf(*table);
    const std::optional<Chunks> chunks = chunksOf(*table);
    if (!samples || !chunks)
        return std::nullopt;
    track.sampleCount = samples->count;
    track.sampleBytes = samples->bytes;
    track.lastChunkOffset = chunks->lastOffset;
    bool hasDurations = false;
    QList<quint32> partialSyncSamples;
    for (const IsoBoxes::Box& box : *table) {
        std::optional<QList<Run>> runs;
        if (box.type == type("stts")) {
            runs = runsOf(box.body, false);
            hasDurations = runs.has_value();
            track.durations = runs.value_or(QList<Run>());
        } else if (box.type == type("ctts")) {
            runs = runsOf(box.body, true);
            track.compositionOffsets = runs.value_or(QList<Run>());
        } else if (box.type == type("stss")) {
            const std::optional<QList<quint32>> samples = syncSamplesOf(box.body);
            if (!samples)
                return std::nullopt;
            // An stss without entries still sets the list. That differs from having no stss, where
            // syncSamples stays unset.
            track.syncSamples = track.syncSamples.value_or(QList<quint32>()) + *samples;
            continue;
        } else if (box.type == type("stps")) {
            const std::optional<QList<quint32>> samples = syncSamplesOf(box.body);
            if (!samples)
                return std::nullopt;
            // Held back until the loop has ended, as an stps may come before the stss it adds to.
            partialSyncSamples += *samples;
            continue;
        } else if (box.type == type("stsc")) {
            // An empty optional is unequal to every count, so an unreadable stsc is refused by the
            // same comparison.
            if (samplesInChunks(box.body, chunks->count) != track.sampleCount)
                return std::nullopt;
            continue;
        } else {
            track.hasSampleGroups |= box.type == type("sbgp");
            continue;
        }
        // Reached only by stts and ctts, whose runs must cover each sample exactly: runs of 10 and
        // 5 need a sample count of 15.
        if (!runs || runTotal(*runs) != track.sampleCount)
            return std::nullopt;
    }
    if (!hasDurations)
        return std::nullopt;
    // Only once stsc is known to put every sample of stsz into a chunk.
    track.dataEnd = dataEndOf(*table);
    // Without an stss every sample is one to start from already.
    if (track.syncSamples)
        *track.syncSamples += partialSyncSamples;
    return track;
}

} // namespace

// Gives the movie only when its header and every track could be read; one refused track drops them
// all, so a caller never sees a partial list. The mvhd may come before or after the tracks. A
// movie without tracks is still returned, with an empty list.
std::optional<Movie> parse(QByteArrayView movieBody)
{
    const std::optional<QList<IsoBoxes::Box>> boxes = IsoBoxes::inside(movieBody);
    if (!boxes)
        return std::nullopt;
    Movie movie;
    bool hasHeader = false;
    for (const IsoBoxes::Box& box : *boxes) {
        // An mvex announces fragments, whose samples are described outside the movie box, so the
        // tables here would not tell of them all.
        if (box.type == type("mvex"))
            return std::nullopt;
        if (box.type == type("mvhd")) {
            const std::optional<quint32> timescale = timescaleOf(box.body);
            if (!timescale)
                return std::nullopt;
            movie.timescale = *timescale;
            hasHeader = true;
        }
        if (box.type == type("trak")) {
            std::optional<Track> track = trackOf(box.body);
            if (!track)
                return std::nullopt;
            movie.tracks.append(*std::move(track));
        }
    }
    if (!hasHeader)
        return std::nullopt;
    return movie;
}

} // namespace SampleTables
