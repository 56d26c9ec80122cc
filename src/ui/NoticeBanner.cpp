/*
 * Shows a message over the window and hides it when a single-shot timer runs out. Text, placing
 * and timer are set anew for each message.
 */
#include "ui/NoticeBanner.h"

#include "ui/AccessibleNotice.h"
#include "ui/Fonts.h"
#include "ui/NoticeFrame.h"

#include <QAccessible>
#include <QTimer>

NoticeBanner::NoticeBanner(QWidget* parent)
    : QLabel(parent)
    , m_hideTimer(new QTimer(this))
{
    AccessibleNotice::install();
    setObjectName(QStringLiteral("notice"));
    setFont(Fonts::system(11));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(12, 8, 12, 8);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setForegroundRole(QPalette::ToolTipText);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void NoticeBanner::showMessage(const QString& text, std::chrono::milliseconds duration)
{
    // Read before show(), after which it would be true for a first message too.
    const bool replaces = isVisible();
    setText(text);
    // Comes after setText(), since the size is worked out from the text.
    place();
    show();
    raise();
    // A new message in a notice already shown is an alert of its own.
    if (replaces) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // Starting a running timer restarts it, so a replacing message gets its full duration.
    m_hideTimer->start(duration);
}

void NoticeBanner::place()
{
    NoticeFrame::place(this, {m_below});
}

void NoticeBanner::paintEvent(QPaintEvent* event)
{
    NoticeFrame::paint(this);
    QLabel::paintEvent(event);
}
