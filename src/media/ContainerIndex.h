#pragma once

#include "media/PacketListing.h"
#include "media/VideoFrames.h"

#include <QList>
#include <QString>

#include <optional>

class StopToken;

// The packets of a MOV or MP4 file's picture stream from the container's own
// index, its sample tables (SampleTables), read from the movie box alone
// (MovieBox) instead of packet by packet: each packet's start, as ffprobe
// prints it, and whether a decoder can start there (stss and stps, or every
// one when there is no stss). Packets an edit list drops are left out, as
// PacketListing::list leaves them out. Only what the tables tell for
// certain is taken: a fragmented file, an edit list other than leading
// empty spans and one span of the media at its own rate (or empty spans
// before one that starts between frames), a span that ends before the last
// frame does, negative composition offsets, sample groups, samples that lie
// beyond the end of the file, and any track or count that disagrees with
// what the probe read from the header give nothing, and the packets are
// then listed.
namespace ContainerIndex {

// The presented packets of the stream the header describes, in decoding
// order, as PacketListing::list gives them; nothing when the file's index
// cannot say all of that.
std::optional<QList<PacketListing::Packet>> packets(const QString& path, const VideoFrames::Header& header,
                                                    const StopToken* stop);

} // namespace ContainerIndex
