#pragma once

#include "media/ProbedMetadata.h"

#include <optional>

// Whether a finished proxy holds the whole length its source declares. A
// truncated recording still declares its full length, yet yields a proxy of
// only what is left of it. Lengths are the picture streams' own: a
// container's length may count from 0 when its streams start later.
namespace ProxyLength {

// More than this is missing: the proxy is not the whole source.
constexpr double toleratedSeconds = 1.0;

// The length the source declares for its picture; 0 when unknown.
double declaredSeconds(const ProbedMetadata& source);

// The seconds a proxy of proxySeconds lacks of declaredSeconds, when more
// than toleratedSeconds; nothing when it is whole or either length is unknown.
std::optional<double> missingSeconds(std::optional<double> proxySeconds, double declaredSeconds);

} // namespace ProxyLength
