/*
 * Derives fonts and a faded text colour from the application's font, the system's fixed font and a
 * widget's palette, so that the styles follow the desktop's settings.
 */
#include "app/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace {

QFont sized(QFont font, qreal size, QFont::Weight weight)
{
    // Sizes are pixels at 96 to the inch and points are 72 to the inch, so 16 becomes 12 points.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace TextStyle {

QFont systemFont(qreal size, QFont::Weight weight)
{
    return sized(QApplication::font(), size, weight);
}

QFont monospacedFont(qreal size, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

QFont headlineFont()
{
    QFont font = QApplication::font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor secondaryTextColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    // Sets the alpha and does not multiply it, so applying a caption twice fades the text no
    // further.
    color.setAlphaF(0.55f);
    return color;
}

void applyCaption(QWidget* widget, qreal size)
{
    widget->setFont(systemFont(size));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor(widget));
    palette.setColor(QPalette::Text, secondaryTextColor(widget));
    widget->setPalette(palette);
}

} // namespace TextStyle
