/*
 * Paints and places the box that notices share. Placing works from the notice's size hint and its
 * parent's current size, so it must be repeated when either changes.
 */
#include "ui/NoticeFrame.h"

#include <QPainter>

namespace {

const int bottomInset = 16;
const int sideInset = 24;
const qreal cornerRadius = 8.0;

} // namespace

namespace NoticeFrame {

void paint(QWidget* notice)
{
    QPainter painter(notice);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(notice->palette().color(QPalette::Mid), 1.0));
    painter.setBrush(notice->palette().color(QPalette::ToolTipBase));
    // The half-pixel inset keeps the 1-pixel outline whole within the widget.
    painter.drawRoundedRect(QRectF(notice->rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void place(QWidget* notice, const QList<QPointer<QWidget>>& below)
{
    const QWidget* area = notice->parentWidget();
    const int width = qMin(notice->sizeHint().width(), area->width() - 2 * sideInset);
    const int height = notice->hasHeightForWidth() ? notice->heightForWidth(width) : notice->sizeHint().height();
    int bottom = area->height();
    for (const QPointer<QWidget>& widget : below) {
        if (widget && widget->isVisible()) {
            bottom = widget->y();
            break;
        }
    }
    // In a parent 400 by 300, a notice wanting 500 by 40 becomes 352 wide, at x 24 and y 244.
    notice->setGeometry((area->width() - width) / 2, bottom - bottomInset - height, width, height);
}

} // namespace NoticeFrame
