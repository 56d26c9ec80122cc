#include "ui/LinkRow.h"

#include "ui/PlainLinkText.h"
#include "ui/WebLinks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

LinkRow::LinkRow(const QString& text, const QUrl& site, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_text(new QLabel(text, this))
    , m_link(new PlainLinkText(WebLinks::title(site), site, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_text, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_link, 0, Qt::AlignVCenter);
    keepOneSpaceApart();
}

void LinkRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        keepOneSpaceApart();
}

// The gap reads as the single space a sentence has there; a wider one looks
// like a doubled space.
void LinkRow::keepOneSpaceApart()
{
    m_layout->setSpacing(fontMetrics().horizontalAdvance(QLatin1Char(' ')));
}
