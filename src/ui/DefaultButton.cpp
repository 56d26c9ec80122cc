/*
 * Colours a push button from the palette's highlight pair and draws its own ring for keyboard
 * focus. The colours are worked out at construction and again on every palette change, so they
 * follow the theme.
 */
#include "ui/DefaultButton.h"

#include "ui/ColorRoles.h"

#include <QEvent>
#include <QPainter>

DefaultButton::DefaultButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setDefault(true);
    paintAsDefault();
}

void DefaultButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintAsDefault();
}

void DefaultButton::paintAsDefault()
{
    QPalette shown = palette();
    const QColor text = shown.color(QPalette::HighlightedText);
    const QColor face = ColorRoles::backgroundFor(text, shown.color(QPalette::Highlight));
    // setPalette raises another PaletteChange, which leads back here through changeEvent. The
    // highlight colours are left untouched, so the second pass computes the same face and stops at
    // this test.
    if (shown.color(QPalette::Button) == face && shown.color(QPalette::ButtonText) == text)
        return;
    shown.setColor(QPalette::Button, face);
    shown.setColor(QPalette::ButtonText, text);
    setPalette(shown);
}

void DefaultButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The 1.5 wide pen is centred 3.5 inside the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 3, 3);
}
