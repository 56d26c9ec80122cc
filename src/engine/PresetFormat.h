#pragma once

#include "engine/QualityPreset.h"
#include "media/ProxyFormat.h"

#include <QString>

// The picture width, overlay style and encoder rates of a preset's proxies.
ProxyFormat proxyFormatFor(QualityPreset preset);

// A rate as ffmpeg is given it: 2000 as "2M", 2800 as "2.8M", 700 as "700k".
QString rateText(int kbps);
