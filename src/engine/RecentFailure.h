#pragma once

#include "engine/OutputLocations.h"
#include "media/Failure.h"

#include <QString>

#include <optional>

// The failure another process logged for a source, taken for this run's own
// while a run that failed it goes on (FailureMark): several processes on one
// folder take a failed source one after the other, and the first one's line
// stands for all of them, so the source gets one line per run and is not made
// to fail again. A later run tries it anew. So is the failure of a process
// this run waited for: logged after the run first found the source's claim
// held, whether or not that process still runs.
namespace RecentFailure {

// The failure of the last line out's manifest holds for sourceFileName and
// out's proxy; nothing when that line is no failure, or there is none.
std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName);
// The same among the lines that begin at byte since of the manifest or later.
std::optional<Failure> findSince(const OutputLocations& out, const QString& sourceFileName, qint64 since);
// The manifest's size now; 0 when there is none.
qint64 logSize(const OutputLocations& out);

} // namespace RecentFailure
