#include "ui/NoticeBanner.h"

#include "ui/Fonts.h"
#include "ui/NoticeFrame.h"

#include <QTimer>

NoticeBanner::NoticeBanner(QWidget* parent)
    : QLabel(parent)
    , m_hideTimer(new QTimer(this))
{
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
    setText(text);
    setAccessibleName(text);
    place();
    show();
    raise();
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
