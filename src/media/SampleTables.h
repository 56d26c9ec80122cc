#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

// The sample tables of the tracks of a MOV or MP4 movie box (moov), as the
// ISO base media file format and the QuickTime file format lay them out:
// what a track's samples last (stts), how far each is shown after it is
// decoded (ctts), which a decoder can start from (stss, stps), how many
// there are (stsz or stz2, held against stsc and stco or co64), the track's
// timescale (mdhd), its ID (tkhd) and its edit list (elst). Pure: it reads bytes
// already read, checks every count against the bytes that hold it, and gives
// nothing for a movie it cannot read whole.
namespace SampleTables {

// count samples in a row that share one value.
struct Run {
    quint32 count = 0;
    qint64 value = 0;
};

// One entry of an edit list: a span of the movie's time (in the movie's
// timescale) that shows the track's media from mediaTime (in the track's
// timescale; -1 for an empty span) at the given rate (1.0 is 0x10000).
struct Edit {
    quint64 duration = 0;
    qint64 mediaTime = 0;
    qint32 rate = 0x10000;
};

struct Track {
    quint32 id = 0;
    // The handler's type: vide for a picture track.
    quint32 handler = 0;
    quint32 timescale = 0;
    // Its media's length (mdhd), in its timescale.
    quint64 mediaDuration = 0;
    QList<Edit> edits;
    quint64 sampleCount = 0;
    // The bytes of all its samples (stsz or stz2), and where in the file its
    // last chunk starts (stco or co64).
    quint64 sampleBytes = 0;
    quint64 lastChunkOffset = 0;
    // Where in the file the furthest of its samples ends, from each chunk's
    // offset and the sizes of the samples stsc puts into it; nothing when its
    // sizes are in an stz2.
    std::optional<quint64> dataEnd;
    // Each sample's length in decoding order (stts deltas).
    QList<Run> durations;
    // Each sample's composition offset (ctts); empty when there is none.
    QList<Run> compositionOffsets;
    // The samples, numbered from 1, a decoder can start from: those of stss
    // and the partial sync samples of stps (QuickTime's open-GOP I-frames);
    // nothing when there is no stss and every one is.
    std::optional<QList<quint32>> syncSamples;
    // Whether it groups samples (sbgp), which may mark more of them as ones
    // a decoder starts from.
    bool hasSampleGroups = false;
};

struct Movie {
    quint32 timescale = 0;
    QList<Track> tracks;
};

// The movie of the body of a moov box; nothing for a fragmented one (mvex:
// its samples are in fragments outside it) or one that does not read whole.
std::optional<Movie> parse(QByteArrayView movieBody);

} // namespace SampleTables
