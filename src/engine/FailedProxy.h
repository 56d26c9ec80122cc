#pragma once

#include "engine/OutputLocations.h"

#include <QString>

class StopToken;

// A proxy that failed its checks (short of its source, frames lost) is kept
// for the user to look at, beside where the proxy would be and under a name
// that says so (OutputLocations::failedOutput), but never at the proxy's
// name: whatever is there counts as done, and this one is not. The next run
// encodes its source again. What is at the failed name is only ever replaced
// or removed when it is this source's own earlier failed proxy; anything
// else there (a file of the user's, a link, another source's proxy) stays.
namespace FailedProxy {

// Moves the file at finishedPath to out.failedOutput in place of this
// source's earlier failed proxy there, never replacing anything else. An
// empty text, or why it could not be kept.
QString keep(const OutputLocations& out, const QString& finishedPath, const QString& sourcePath, bool shared,
             const StopToken* stop);

// Removes this source's earlier failed proxy, once its whole proxy is in place.
void removeEarlier(const OutputLocations& out, const QString& sourcePath, bool shared, const StopToken* stop);

} // namespace FailedProxy
