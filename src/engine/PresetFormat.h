#pragma once

#include "engine/QualityPreset.h"
#include "media/ProxyFormat.h"

// The picture width, overlay layout and encoder rates of a preset's proxies.
ProxyFormat proxyFormatFor(QualityPreset preset);
