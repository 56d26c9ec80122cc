/*
 * Shows a message in a rounded box over its parent and hides it when a single-shot timer runs out.
 * The banner is in no layout here, so place must be called again when the parent's size changes.
 */
#include "ui/NoticeBanner.h"

#include "ui/Fonts.h"

#include <QPainter>
#include <QTimer>

namespace {

const int bottomInset = 16;
const int sideInset = 24;
const qreal cornerRadius = 8.0;

} // namespace

NoticeBanner::NoticeBanner(QWidget* parent)
    : QLabel(parent)
    , m_hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("notice"));
    setFont(Fonts::system(11));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(12, 8, 12, 8);
    // Plain text keeps a path containing markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setForegroundRole(QPalette::ToolTipText);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void NoticeBanner::showMessage(const QString& text, std::chrono::milliseconds duration)
{
    setText(text);
    setAccessibleName(text);
    // Placed after setText, since the size comes from the new text.
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a new message gets its full duration.
    m_hideTimer->start(duration);
}

void NoticeBanner::place()
{
    const QWidget* area = parentWidget();
    const int width = qMin(sizeHint().width(), area->width() - 2 * sideInset);
    const int height = heightForWidth(width);
    const int bottom = m_below && m_below->isVisible() ? m_below->y() : area->height();
    setGeometry((area->width() - width) / 2, bottom - bottomInset - height, width, height);
}

void NoticeBanner::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel paints its text on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
        painter.setBrush(palette().color(QPalette::ToolTipBase));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
    QLabel::paintEvent(event);
}
