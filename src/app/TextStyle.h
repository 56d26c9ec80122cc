#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The text roles the auxiliary windows use. Sizes are given in points of
// 1/96 inch, the unit the window sizes are given in, so an "11 point" caption
// stays smaller than the body text as it is meant to.
namespace TextStyle {

// The system font at this size and weight.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
// The system's monospaced font at this size and weight.
QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);
// The body font, one step heavier, for headings.
QFont headlineFont();

// Dimmed text for captions and notes.
QColor secondaryTextColor(const QWidget* widget);

// Gives widget the font and the secondary colour; its children inherit both.
void applyCaption(QWidget* widget, qreal size);

} // namespace TextStyle
