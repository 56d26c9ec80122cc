#pragma once

#include "engine/ProxyJob.h"

#include <QString>

#include <optional>

// The texts of a job's row.
namespace JobRowText {

// The status text: the status's own label ("Failed: " and the reason for a failure).
QString statusLabel(const ProxyJob& job);

// Remaining time: "45s left", "1m left", "1h 2m left", from whole seconds cut
// towards zero. Empty for a value that is not finite, negative or not below
// 2^63 seconds, which no real estimate gives.
QString formatETA(double seconds);

// "· " and the remaining time, while the job is encoding with an estimate of
// more than a second.
std::optional<QString> remainingTimeText(const ProxyJob& job);

} // namespace JobRowText
