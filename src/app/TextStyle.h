#pragma once

#include <QFont>

class QWidget;

// The auxiliary windows' text styles beyond the main window's (ui/Fonts.h),
// in the same units.
namespace TextStyle {

// The system's monospaced font at this size and weight.
QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);
// The body font, one step heavier, for headings.
QFont headlineFont();

// Small secondary text: gives widget the font at size and the secondary
// colour; its children inherit both.
void applyCaption(QWidget* widget, qreal size);

} // namespace TextStyle
