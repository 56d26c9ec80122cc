#pragma once

#include "engine/OutputLocations.h"
#include "media/Failure.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A failure another process logged for a source while this run went on.
// Several processes on one folder take a failed source one after the other;
// the first one's line stands for all of them, so the source gets one line
// per run and is not made to fail again. A later run tries it anew.
namespace RecentFailure {

// The failure out's manifest logs for sourceFileName and out's proxy at or
// after since (to the second, as the log keeps its times); nothing when none.
std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName, const QDateTime& since);

} // namespace RecentFailure
