#include "engine/QualityPreset.h"

#include "platform/Settings.h"

#include <cmath>

namespace {

const QString presetKey = QStringLiteral("qualityPreset");

// Video plus audio bit rate of the proxy, in kbit/s.
int totalKilobitsPerSecond(QualityPreset preset)
{
    switch (preset) {
    case QualityPreset::standard:
        return 2000 + 128;
    case QualityPreset::smaller:
        return 1200 + 96;
    case QualityPreset::tiny:
        return 700 + 64;
    }
    return 0;
}

} // namespace

namespace QualityPresets {

QList<QualityPreset> all()
{
    return {QualityPreset::standard, QualityPreset::smaller, QualityPreset::tiny};
}

int position(QualityPreset preset)
{
    return static_cast<int>(all().indexOf(preset));
}

QString rawValue(QualityPreset preset)
{
    switch (preset) {
    case QualityPreset::standard:
        return QStringLiteral("standard");
    case QualityPreset::smaller:
        return QStringLiteral("smaller");
    case QualityPreset::tiny:
        return QStringLiteral("tiny");
    }
    return QString();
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
    const double megabytesPerMinute = totalKilobitsPerSecond(preset) * 60.0 / 8.0 / 1024.0;
    const long long shown = std::llround(megabytesPerMinute);
    QString text = QStringLiteral("Exports files that are about %1 megabytes per minute.").arg(shown);
    if (preset == QualityPreset::tiny) {
        text += QStringLiteral(" Text is harder to read at this size; use this only if file size"
                               " matters more than a crisp burn-in.");
    }
    return text;
}

QualityPreset saved()
{
    const std::optional<QString> stored = Settings::value(presetKey);
    if (!stored)
        return QualityPreset::standard;
    return fromRawValue(*stored).value_or(QualityPreset::standard);
}

void setSaved(QualityPreset preset)
{
    Settings::setValue(presetKey, rawValue(preset));
}

} // namespace QualityPresets
