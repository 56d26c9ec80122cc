#pragma once

#include "engine/QualityPreset.h"
#include "media/ProxyFormat.h"

#include <QString>

// Everything that sets one preset apart. The presets' table holds one of
// these for each, in the order standard, smaller, tiny.
struct PresetFacts {
    QualityPreset preset;
    QString rawValue;
    // The proxy's picture width in pixels.
    int width;
    // Encoder rates in kbit/s: video, its maximum, the rate buffer, audio.
    int videoKbps;
    int maxRateKbps;
    int bufferKbps;
    int audioKbps;
    OverlayStyle overlay;
    // A sentence that follows the size in the preset's description, or nothing.
    QString descriptionNote;
};

const QList<PresetFacts>& presetTable();
const PresetFacts& presetFacts(QualityPreset preset);

// The picture width, overlay style and encoder rates of a preset's proxies.
ProxyFormat proxyFormatFor(QualityPreset preset);

// A rate as ffmpeg is given it: 2000 as "2M", 2800 as "2.8M", 700 as "700k".
QString rateText(int kbps);
