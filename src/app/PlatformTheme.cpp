/*
 * Selects Qt's portal theme through an environment variable, which Qt reads when the application
 * object is created.
 */
#include "app/PlatformTheme.h"

#include <QFileInfo>
#include <QLibraryInfo>

namespace PlatformTheme {

std::optional<QString> choose(const QString& userChoice, bool portalThemeInstalled)
{
    // A theme the user has set always wins, even if the portal theme is installed.
    if (!userChoice.isEmpty() || !portalThemeInstalled)
        return std::nullopt;
    return QStringLiteral("xdgdesktopportal");
}

void apply()
{
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqxdgdesktopportal.so");
    const std::optional<QString> theme =
        choose(qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), QFileInfo::exists(plugin));
    // Without a choice the variable stays untouched.
    if (theme)
        qputenv("QT_QPA_PLATFORMTHEME", theme->toLocal8Bit());
}

} // namespace PlatformTheme
