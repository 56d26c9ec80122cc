/*
 * Picks the length to hold a proxy to, the picture's own before the container's, and measures the
 * shortfall.
 */
#include "media/ProxyLength.h"

namespace ProxyLength {

double declaredSeconds(const ProbedMetadata& source)
{
    return source.videoDuration > 0.0 ? source.videoDuration : source.duration;
}

std::optional<double> missingSeconds(std::optional<double> proxySeconds, double declaredSeconds)
{
    // Against 60 declared seconds, 59.0 passes as whole, while 58.5 reports 1.5 missing.
    if (declaredSeconds <= 0.0 || !proxySeconds || declaredSeconds - *proxySeconds <= toleratedSeconds)
        return std::nullopt;
    return declaredSeconds - *proxySeconds;
}

} // namespace ProxyLength
