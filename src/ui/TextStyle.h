#pragma once

#include <QFont>

class QWidget;

// Text styles beyond Fonts.h, for the credit row and the auxiliary windows,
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
