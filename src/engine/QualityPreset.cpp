/*
 * Holds the facts of each preset in one table and answers from it: names, order, rates and the
 * text shown to the user. The saved choice goes through Settings as the preset's raw value and is
 * turned back by fromRawValue, so a changed raw value orphans what was stored under the old one.
 */
#include "engine/QualityPreset.h"

#include "platform/Settings.h"

#include <cmath>

namespace {

const QString presetKey = QStringLiteral("qualityPreset");

// The regular block of standard and smaller.
constexpr OverlayStyle regularOverlay{
    .margin = 0.0234375,
    .name = {0.041667, 26, 2},
    .sourceRow = {0.1, 29, 2},
    .sourceLabelLeft = 0.609375,
    .elapsedRow = {0.152778, 29, 2},
    .elapsedLabelLeft = 0.609375,
    .date = {0.201389, 46, 1},
};

// The compact block of tiny: larger type, so that it stays readable on the
// smallest proxies.
constexpr OverlayStyle compactOverlay{
    .margin = 0.012,
    .name = {0.03, 17, 2},
    .sourceRow = {0.11, 19, 1},
    .sourceLabelLeft = 0.44,
    .elapsedRow = {0.19, 19, 1},
    .elapsedLabelLeft = 0.36,
    .date = {0.28, 24, 1},
};

} // namespace

// Built on first use and kept until the program ends, so the references presetFacts returns stay
// valid. The order of rows is the order all() and position() give.
const QList<PresetFacts>& presetTable()
{
    static const QList<PresetFacts> table = {
        {QualityPreset::standard, QStringLiteral("standard"), 960, 2000, 2800, 4000, 128, regularOverlay, QString()},
        {QualityPreset::smaller, QStringLiteral("smaller"), 720, 1200, 1700, 2400, 96, regularOverlay, QString()},
        {QualityPreset::tiny, QStringLiteral("tiny"), 480, 700, 1000, 1400, 64, compactOverlay,
         QStringLiteral("Text is harder to read at this size; use this only if file size matters more than a crisp"
                        " burn-in.")},
    };
    return table;
}

const PresetFacts& presetFacts(QualityPreset preset)
{
    for (const PresetFacts& facts : presetTable()) {
        if (facts.preset == preset)
            return facts;
    }
    // A preset without a row gets the first row's facts, so the table must not be empty and its
    // first row acts as the default.
    return presetTable().first();
}

namespace QualityPresets {

QList<QualityPreset> all()
{
    QList<QualityPreset> presets;
    for (const PresetFacts& facts : presetTable())
        presets.append(facts.preset);
    return presets;
}

// The index of the preset's row from 0, or -1 when it has none.
int position(QualityPreset preset)
{
    return static_cast<int>(all().indexOf(preset));
}

QString rawValue(QualityPreset preset)
{
    return presetFacts(preset).rawValue;
}

// The match is exact, case included: "Tiny" gives nothing.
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
    // Standard: 2128 kbit/s times 60 over 8 is 15960 kilobytes, over 1024 about 15.6, shown as 16.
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
    // Stored text that names no preset counts as standard, just as a missing value does, and is
    // not overwritten here.
    return fromRawValue(*stored).value_or(QualityPreset::standard);
}

void setSaved(QualityPreset preset)
{
    Settings::setValue(presetKey, rawValue(preset));
}

} // namespace QualityPresets
