/*
 * Gathers what one encode needs into a request, turning the source's size and length into the bit
 * rate that limits the preset.
 */
#include "engine/ProxyRequest.h"

#include "engine/PresetFormat.h"
#include "engine/ProxySettings.h"
#include "engine/OutputLocations.h"

EncodeRequest proxyRequestFor(const QString& source, const ProbedMetadata& probed,
                              const std::optional<SourceIdentity>& identity, QualityPreset preset, bool burnInEnabled,
                              bool sharedTarget, int threadsPerEncode)
{
    // Bytes to kbit/s: 15,000,000 bytes over 60 s give 2000. Without an identity or a positive
    // duration there is no rate, and the preset's full rates apply.
    const std::optional<double> sourceKbps = identity && probed.duration > 0
        ? std::optional<double>(static_cast<double>(identity->size) * 8.0 / 1000.0 / probed.duration)
        : std::nullopt;
    return EncodeRequest{source,
                         probed,
                         proxyFormatFor(preset, sourceKbps),
                         burnInEnabled,
                         proxyOriginFor(source, sharedTarget),
                         ProxySettings::text(preset, burnInEnabled),
                         threadsPerEncode};
}
