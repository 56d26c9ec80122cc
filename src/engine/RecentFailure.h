#pragma once

#include "engine/OutputLocations.h"
#include "media/Failure.h"

#include <QString>

#include <optional>

// The failure another process logged for a source, taken for this run's own
// while a run that failed it goes on (FailureMark): several processes on one
// folder take a failed source one after the other, and the first one's line
// stands for all of them, so the source gets one line per run and is not made
// to fail again. A later run tries it anew.
namespace RecentFailure {

// The failure of the last line out's manifest holds for sourceFileName and
// out's proxy; nothing when that line is no failure, or there is none.
std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName);

} // namespace RecentFailure
