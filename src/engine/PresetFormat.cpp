#include "engine/PresetFormat.h"

QString rateText(int kbps)
{
    if (kbps < 1000)
        return QStringLiteral("%1k").arg(kbps);
    return QString::number(kbps / 1000.0, 'g', 6) + QLatin1Char('M');
}

ProxyFormat proxyFormatFor(QualityPreset preset)
{
    const PresetFacts& facts = presetFacts(preset);
    return {facts.width,
            facts.overlay,
            rateText(facts.videoKbps),
            rateText(facts.maxRateKbps),
            rateText(facts.bufferKbps),
            rateText(facts.audioKbps)};
}
