#pragma once

#include <QColor>

class QPalette;
class QWidget;

// The colours the main window paints with, by role, derived from the palette
// so they follow a light or dark theme.
enum class ColorRole { primary, secondary, tertiary, accent, success, failure };

namespace ColorRoles {

// The least contrast any text of the window has against the window and the
// list behind it: the WCAG AA ratio for normal text.
constexpr double minimumTextContrast = 4.5;

// The role's colour for fills, bars and frames.
QColor color(ColorRole role, const QPalette& palette);
// The role's colour for text and the symbols drawn as text: opaque, and moved
// towards white on a dark theme (black on a light one) until it has at least
// minimumTextContrast against both the window and the list behind it.
QColor textColor(ColorRole role, const QPalette& palette);

// The window is darker than mid grey.
bool isDark(const QPalette& palette);

// background, moved away from text (darker behind light text, lighter
// behind dark text) until text on it has at least minimumTextContrast.
QColor backgroundFor(const QColor& text, const QColor& background);

// The contrast ratio of two opaque colours, from 1 to 21.
double contrast(const QColor& a, const QColor& b);

// Gives widget's text (and its children's) the colour of role. Changing
// nothing when the widget already has that role keeps per-report updates cheap.
void tintText(QWidget* widget, ColorRole role);

// Applies every tint below root again, after the palette has changed.
void retint(QWidget* root);

} // namespace ColorRoles
