/*
 * Scales a preset's video rates down for a source with a low bit rate and writes them as ffmpeg
 * options; the sound rate is not scaled.
 */
#include "engine/PresetFormat.h"

#include <algorithm>
#include <cmath>

QString rateText(int kbps)
{
    if (kbps < 1000)
        return QStringLiteral("%1k").arg(kbps);
    return QString::number(kbps / 1000.0, 'g', 6) + QLatin1Char('M');
}

ProxyFormat proxyFormatFor(QualityPreset preset, std::optional<double> sourceKbps)
{
    const PresetFacts& facts = presetFacts(preset);
    const double floorKbps = facts.videoKbps / 4.0;
    // Standard with a source of 1128 kbit/s: less 128 for sound leaves 1000, a share of 0.5,
    // giving 1M, maximum 1.4M and buffer 2M.
    const double videoKbps = sourceKbps
        ? std::clamp(*sourceKbps - facts.audioKbps, floorKbps, static_cast<double>(facts.videoKbps))
        : facts.videoKbps;
    const double share = videoKbps / facts.videoKbps;
    const auto scaled = [share](int kbps) { return static_cast<int>(std::lround(kbps * share)); };
    return {facts.width,
            facts.overlay,
            rateText(scaled(facts.videoKbps)),
            rateText(scaled(facts.maxRateKbps)),
            rateText(scaled(facts.bufferKbps)),
            rateText(facts.audioKbps)};
}
