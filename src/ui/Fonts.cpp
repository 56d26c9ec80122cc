/*
 * Derives text styles from the application font.
 */
#include "ui/Fonts.h"

#include <QGuiApplication>

namespace Fonts {

QFont system(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // A point is 1/72 inch, so size 12 becomes 9 points.
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

QFont subheadline()
{
    return system(12);
}

} // namespace Fonts
