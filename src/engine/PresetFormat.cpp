#include "engine/PresetFormat.h"

ProxyFormat proxyFormatFor(QualityPreset preset)
{
    // 960, 720, 480: a quarter of the standard width less at each step.
    const int width = 960 - 240 * QualityPresets::position(preset);
    switch (preset) {
    case QualityPreset::standard:
        return {width, OverlayLayout::regular, QStringLiteral("2M"), QStringLiteral("2.8M"), QStringLiteral("4M"),
                QStringLiteral("128k")};
    case QualityPreset::smaller:
        return {width, OverlayLayout::regular, QStringLiteral("1.2M"), QStringLiteral("1.7M"), QStringLiteral("2.4M"),
                QStringLiteral("96k")};
    case QualityPreset::tiny:
        return {width, OverlayLayout::compact, QStringLiteral("700k"), QStringLiteral("1M"), QStringLiteral("1.4M"),
                QStringLiteral("64k")};
    }
    return {};
}
