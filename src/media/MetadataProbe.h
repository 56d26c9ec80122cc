#pragma once

#include "media/Failure.h"
#include "media/ProbedMetadata.h"

#include <QString>

#include <variant>

class StopToken;

// Reads the facts an encode needs from a source with ffprobe: one query of
// its container and streams, then its video packets (VideoFrames), or one
// query of both for a small file. Blocks while ffprobe
// runs; safe on any thread. A stop request ends the running query at once
// and skips the rest.
namespace MetadataProbe {

// A source's metadata, or why it has none.
using Result = std::variant<ProbedMetadata, Failure>;

// The metadata of a source with a readable video stream. Else the source
// could not be read: in ffprobe's words when it has any, or why ffprobe
// could not be started. A query that makes no progress is ended, the
// packets are not read, and the detail says so. A stopped probe fails too.
// With chunkSeconds, its keyframes may be known only where chunks of that
// length start (VideoFrames::read).
Result probe(const QString& sourcePath, const StopToken* stop = nullptr, double chunkSeconds = 0.0,
             int encodesAtOnce = 1);

// The date text shown in the overlay, from a tag value such as 2024-05-01T14:03:22.000000Z.
QString cleanFileDate(const QString& tagValue);

} // namespace MetadataProbe
