/*
 * Keeps the widths, rates and overlay styles of the presets in one table. presetFacts() looks up a
 * row, and proxyFormatFor() turns it into the format for a proxy, with the rates written as text
 * by rateText(). The rates stay plain numbers in the table so that other code can calculate with
 * them.
 */
#include "engine/PresetFormat.h"

namespace {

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

const QList<PresetFacts>& presetTable()
{
    // Built on the first call and kept until the program ends, so the references presetFacts()
    // hands out stay valid.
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
    // A value without a row falls back to the first one, standard.
    return presetTable().first();
}

QString rateText(int kbps)
{
    if (kbps < 1000)
        return QStringLiteral("%1k").arg(kbps);
    // Six significant digits without trailing zeros: 2800 gives 2.8M, and 4000 gives 4M.
    return QString::number(kbps / 1000.0, 'g', 6) + QLatin1Char('M');
}

ProxyFormat proxyFormatFor(QualityPreset preset)
{
    const PresetFacts& facts = presetFacts(preset);
    return {facts.width,
            facts.overlay,
            rateText(facts.videoKbps),
            rateText(facts.maxRateKbps),
            rateText(facts.bufferKbps),
            rateText(facts.audioKbps)};
}
