#pragma once

#include "media/ProbedMetadata.h"

#include <QString>

#include <optional>

// Reads the facts an encode needs from a source with ffprobe, one query per
// fact. Blocks while ffprobe runs; safe on any thread.
namespace MetadataProbe {

// Nothing when the source has no readable video stream.
std::optional<ProbedMetadata> probe(const QString& sourcePath);
// Why probing failed, in ffprobe's words when it has any (or why ffprobe
// could not be started); never empty.
QString failureDetail(const QString& sourcePath);

// The date text shown in the overlay, from a tag value such as 2024-05-01T14:03:22.000000Z.
QString cleanFileDate(const QString& tagValue);

} // namespace MetadataProbe
