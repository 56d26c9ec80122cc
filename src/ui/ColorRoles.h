#pragma once

#include <QColor>

class QPalette;
class QWidget;

// The colours the main window paints with, by role, derived from the palette
// so they follow a light or dark theme.
enum class ColorRole { primary, secondary, tertiary, accent, success, failure };

namespace ColorRoles {

QColor color(ColorRole role, const QPalette& palette);

// Gives widget's text (and its children's) the colour of role. Changing
// nothing when the widget already has that role keeps per-report updates cheap.
void tintText(QWidget* widget, ColorRole role);

// Applies every tint below root again, after the palette has changed.
void retint(QWidget* root);

} // namespace ColorRoles
