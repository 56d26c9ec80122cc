#pragma once

#include "media/ProbedMetadata.h"

#include <QString>

#include <optional>

class StopToken;

// Reads the facts an encode needs from a source with ffprobe: one query of
// its container and streams, then its video packets. Blocks while ffprobe
// runs; safe on any thread. A stop request ends the running query at once
// and skips the rest.
namespace MetadataProbe {

// Nothing when the source has no readable video stream (or the probe was
// stopped). A query that makes no progress is ended, the packets are not
// read, and stall (when given) says so; it is left empty otherwise.
std::optional<ProbedMetadata> probe(const QString& sourcePath, const StopToken* stop = nullptr,
                                    QString* stall = nullptr);
// Why probing failed, in ffprobe's words when it has any (or why ffprobe
// could not be started); never empty.
QString failureDetail(const QString& sourcePath, const StopToken* stop = nullptr);

// The date text shown in the overlay, from a tag value such as 2024-05-01T14:03:22.000000Z.
QString cleanFileDate(const QString& tagValue);

} // namespace MetadataProbe
