/*
 * Keeps text values in the user's QSettings store, which is opened anew for each call, so no state
 * is held between calls.
 */
#include "platform/Settings.h"

#include <QSettings>

namespace {

QSettings store()
{
    // QSettings cannot be copied; returning it unnamed builds it directly in the caller.
    return QSettings(QStringLiteral("Frameloom"), QStringLiteral("Frameloom"));
}

} // namespace

namespace Settings {

std::optional<QString> value(const QString& key)
{
    const QVariant stored = store().value(key);
    // A list, for example, counts as absent and is not converted to text.
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

void setValue(const QString& key, const QString& value)
{
    QSettings settings = store();
    settings.setValue(key, value);
    // Writes the change out before returning.
    settings.sync();
}

} // namespace Settings
