#pragma once

#include "engine/ProxyJob.h"

#include <QString>

#include <optional>

// The texts of a job's row.
namespace JobRowText {

// The status text: the status's own label ("Failed: " and the reason for a
// failure), or for a proxy found made otherwise than now, how ("Made at tiny").
QString statusLabel(const ProxyJob& job);

// Remaining time: "45s left", "1m left", "1h 2m left", from whole seconds cut
// towards zero. Empty for a value that is not finite, negative or not below
// 2^63 seconds, which no real estimate gives.
QString formatETA(double seconds);

// How long a job must have encoded before its estimate is shown: the first
// reports of an encoder, still starting up, promise hours for minutes.
inline constexpr double minimumEstimateSeconds = 5.0;

// "· " and the remaining time, while the job is encoding with an estimate of
// more than a second that rests on encodingSeconds of measured progress, at
// least minimumEstimateSeconds.
std::optional<QString> remainingTimeText(const ProxyJob& job, double encodingSeconds);

// The source's folder, shown under the names of sources that share a name.
QString folderText(const ProxyJob& job);

// What the pointer over a row shows: the source's full path and, for a
// failure, the whole status text; its notes; and its proxy's path, once it
// is made or found made.
QString toolTip(const ProxyJob& job);

} // namespace JobRowText
