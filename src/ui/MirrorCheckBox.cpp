#include "ui/MirrorCheckBox.h"

#include "ui/AccessibleMirrorButton.h"
#include "ui/ColorRoles.h"

#include <QPainter>
#include <QStyleOptionButton>

MirrorCheckBox::MirrorCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    AccessibleMirrorButton::install();
}

void MirrorCheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    const bool showsFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    const bool dark = ColorRoles::isDark(palette());
    if (!showsFocus && !dark)
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // On a dark theme the style draws the box's edge in a shade darker than
    // the window, which vanishes against the list: an unticked box would not
    // be seen at all. Draw the edge again where it shows.
    if (dark) {
        painter.setPen(QPen(ColorRoles::textColor(ColorRole::tertiary, palette()), 1.0));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    // A box has no label for the style to mark; the ring goes round the box.
    if (showsFocus) {
        painter.setPen(QPen(ColorRoles::textColor(ColorRole::accent, palette()), 1.5));
        painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 3, 3);
    }
}
