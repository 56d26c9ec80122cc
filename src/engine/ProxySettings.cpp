/*
 * Writes a proxy's settings as text and reads such text back to say how it differs from the
 * settings now wanted. Both directions share the two burn-in constants, so changing one leaves
 * tags already written unrecognised.
 */
#include "engine/ProxySettings.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace ProxySettings {

namespace {

const QString withBurnIn = u"burn-in"_s;
const QString withoutBurnIn = u"no burn-in"_s;

} // namespace

QString text(QualityPreset preset, bool burnInEnabled)
{
    return QualityPresets::rawValue(preset) + u", "_s + (burnInEnabled ? withBurnIn : withoutBurnIn);
}

std::optional<QString> differenceLabel(const std::optional<QString>& madeWith, QualityPreset preset,
                                       bool burnInEnabled)
{
    if (!madeWith)
        return std::nullopt;
    // Works because no preset's raw value contains a comma. Text of another shape gives no label.
    const QStringList parts = madeWith->split(u", "_s);
    if (parts.size() != 2 || (parts.at(1) != withBurnIn && parts.at(1) != withoutBurnIn))
        return std::nullopt;
    const std::optional<QualityPreset> madePreset = QualityPresets::fromRawValue(parts.at(0));
    if (!madePreset)
        return std::nullopt;
    const bool madeWithBurnIn = parts.at(1) == withBurnIn;
    const bool otherPreset = *madePreset != preset;
    const bool otherBurnIn = madeWithBurnIn != burnInEnabled;
    if (!otherPreset && !otherBurnIn)
        return std::nullopt;
    // The label tells how the proxy was made, not what is wanted: "tiny, no burn-in" against
    // standard with burn-in gives "Made at tiny without burn-in".
    const QString burnIn = madeWithBurnIn ? u"with burn-in"_s : u"without burn-in"_s;
    if (!otherPreset)
        return u"Made "_s + burnIn;
    const QString at = u"Made at "_s + parts.at(0);
    return otherBurnIn ? at + u' ' + burnIn : at;
}

} // namespace ProxySettings
