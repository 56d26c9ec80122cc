#pragma once

#include <QList>
#include <QString>

#include <optional>

// The size/quality level of the proxies; raw values "standard", "smaller", "tiny".
enum class QualityPreset { standard, smaller, tiny };

namespace QualityPresets {

// All presets, always in this order.
QList<QualityPreset> all();

// Position in the order standard, smaller, tiny.
int position(QualityPreset preset);

QString rawValue(QualityPreset preset);
// Exact match with a raw value only.
std::optional<QualityPreset> fromRawValue(const QString& text);

// The sentence that explains a preset to the user.
QString descriptionText(QualityPreset preset);

// The remembered choice, under "qualityPreset"; standard when absent or unreadable.
QualityPreset saved();
void setSaved(QualityPreset preset);

} // namespace QualityPresets
