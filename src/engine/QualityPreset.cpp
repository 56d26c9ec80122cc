/*
 * Offers the presets as a list, as stored text, as a description and as the remembered choice. The
 * list and the texts come from presetTable(), so a row added there shows up here without a change.
 * saved() and setSaved() share one settings key and store the raw value, not the enumerator's
 * number.
 */
#include "engine/QualityPreset.h"

#include "engine/PresetFormat.h"
#include "platform/Settings.h"

#include <cmath>

namespace {

const QString presetKey = QStringLiteral("qualityPreset");

} // namespace

namespace QualityPresets {

QList<QualityPreset> all()
{
    QList<QualityPreset> presets;
    for (const PresetFacts& facts : presetTable())
        presets.append(facts.preset);
    return presets;
}

int position(QualityPreset preset)
{
    // Gives -1 for a value that has no row in the table.
    return static_cast<int>(all().indexOf(preset));
}

QString rawValue(QualityPreset preset)
{
    return presetFacts(preset).rawValue;
}

std::optional<QualityPreset> fromRawValue(const QString& text)
{
    for (QualityPreset preset : all()) {
        if (rawValue(preset) == text)
            return preset;
    }
    return std::nullopt;
}

QString descriptionText(QualityPreset preset)
{
    // Video plus audio bit rate, in kbit/s, as megabytes per minute.
    const PresetFacts& facts = presetFacts(preset);
    // For standard, (2000 + 128) * 60 / 8 / 1024 is about 15.6, shown as 16.
    const double megabytesPerMinute = (facts.videoKbps + facts.audioKbps) * 60.0 / 8.0 / 1024.0;
    const long long shown = std::llround(megabytesPerMinute);
    QString text = QStringLiteral("Exports files that are about %1 megabytes per minute.").arg(shown);
    if (!facts.descriptionNote.isEmpty())
        text += QLatin1Char(' ') + facts.descriptionNote;
    return text;
}

QualityPreset saved()
{
    const std::optional<QString> stored = Settings::value(presetKey);
    if (!stored)
        return QualityPreset::standard;
    // Stored text that matches no raw value counts as no choice.
    return fromRawValue(*stored).value_or(QualityPreset::standard);
}

void setSaved(QualityPreset preset)
{
    Settings::setValue(presetKey, rawValue(preset));
}

} // namespace QualityPresets
