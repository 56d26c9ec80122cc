#pragma once

#include "engine/QualityPreset.h"

#include <QString>

#include <optional>

// The settings a proxy is made with, as its description tag keeps them:
// "standard, burn-in" or "tiny, no burn-in".
namespace ProxySettings {

QString text(QualityPreset preset, bool burnInEnabled);

// What a row says of a proxy found made with settings madeWith other than
// preset and burnInEnabled: "Made at standard", "Made without burn-in",
// "Made at tiny with burn-in"; nothing when they are the same, or the proxy
// does not say (made by hand or by an earlier version).
std::optional<QString> differenceLabel(const std::optional<QString>& madeWith, QualityPreset preset,
                                       bool burnInEnabled);

} // namespace ProxySettings
