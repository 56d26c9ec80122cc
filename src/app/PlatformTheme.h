#pragma once

#include <QString>

#include <optional>

// Which Qt platform theme the window asks for, so that its file dialogs are
// the desktop's own.
namespace PlatformTheme {

// Qt's portal theme, when the user has chosen no theme (QT_QPA_PLATFORMTHEME
// empty) and the theme is installed: through xdg-desktop-portal it shows the
// desktop's file dialog, and where no portal answers it passes everything to
// the theme Qt would have chosen anyway (GTK's on GNOME-like desktops).
std::optional<QString> choose(const QString& userChoice, bool portalThemeInstalled);

// Sets QT_QPA_PLATFORMTHEME as choose() says; before the application exists.
void apply();

} // namespace PlatformTheme
