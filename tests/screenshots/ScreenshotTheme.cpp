/*
 * Sets the application's style first and its palette second, because the light palette is read
 * from the style just set.
 */
#include "ScreenshotTheme.h"

#include "ThemePalettes.h"

#include <QApplication>
#include <QStyle>

bool applyScreenshotTheme(const QString& name)
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (name == QLatin1String("light")) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        return true;
    }
    if (name == QLatin1String("dark")) {
        QApplication::setPalette(ThemePalettes::dark());
        return true;
    }
    // An unknown name leaves the palette alone, but the style is already Fusion by then.
    return false;
}
