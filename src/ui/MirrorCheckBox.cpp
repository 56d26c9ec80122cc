#include "ui/MirrorCheckBox.h"

#include "ui/ColorRoles.h"

#include <QPainter>
#include <QStyleOptionButton>

void MirrorCheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    // On a dark theme the style draws the box's edge in a shade darker than
    // the window, which vanishes against the list: an unticked box would not
    // be seen at all. Draw the edge again where it shows.
    if (!ColorRoles::isDark(palette()))
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorRoles::textColor(ColorRole::tertiary, palette()), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
