#pragma once

#include "media/OverlayStyle.h"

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
