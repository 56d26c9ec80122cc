#pragma once

#include "media/ProbedMetadata.h"

#include <QString>

#include <optional>

// A timecode no clock can show would be burned in as another time than the
// log says; such a source counts as having none (00:00:00:00).
namespace TimecodeInRange {

// Puts 00:00:00:00 in place of meta's timecode when it is out of range; the
// note that tells the job so, or nothing when it is in range.
std::optional<QString> keep(ProbedMetadata& meta);

} // namespace TimecodeInRange
