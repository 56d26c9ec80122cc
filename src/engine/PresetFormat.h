#pragma once

#include "engine/QualityPreset.h"
#include "media/ProxyFormat.h"

#include <QString>

#include <optional>

// The picture width, overlay style and encoder rates of a preset's proxies.
// A proxy exists to be small: for a source of sourceKbps (its size over its
// length) the picture gets no more than the source less the preset's sound,
// nor less than a quarter of the preset's rate, below which the burned-in
// text blurs; the rate's maximum and buffer follow in proportion.
ProxyFormat proxyFormatFor(QualityPreset preset, std::optional<double> sourceKbps = std::nullopt);

// A rate as ffmpeg is given it: 2000 as "2M", 2800 as "2.8M", 700 as "700k".
QString rateText(int kbps);
