/*
 * Derives fonts from the system's and the application's own, and styles a caption by font and
 * colour role.
 */
#include "ui/TextStyle.h"

#include "ui/ColorRoles.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

namespace TextStyle {

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The point size comes from Fonts::system, so fixed and proportional text asked for at one
    // size match.
    font.setPointSizeF(Fonts::system(size).pointSizeF());
    font.setWeight(weight);
    return font;
}

QFont headlineFont()
{
    QFont font = QApplication::font();
    font.setWeight(QFont::DemiBold);
    return font;
}

void applyCaption(QWidget* widget, qreal size)
{
    widget->setFont(Fonts::system(size));
    ColorRoles::tintText(widget, ColorRole::secondary);
}

} // namespace TextStyle
