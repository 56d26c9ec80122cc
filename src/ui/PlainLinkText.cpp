/*
 * Shows a title as a label and opens its address when the left button is pressed and released over
 * it. The hand is an application-wide override cursor that Qt keeps on a stack, so each push needs
 * exactly one pop; m_hasPushedCursor keeps that balance for leaving, hiding and destruction.
 */
#include "ui/PlainLinkText.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>

PlainLinkText::PlainLinkText(const QString& title, const QUrl& url, QWidget* parent)
    : QLabel(parent)
    , m_url(url)
{
    setTextFormat(Qt::PlainText);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(url.toString());
}

PlainLinkText::~PlainLinkText()
{
    // Destroyed under the pointer, the link would otherwise leave the hand over the whole
    // application.
    popPointingHand();
}

void PlainLinkText::enterEvent(QEnterEvent* event)
{
    pushPointingHand();
    QLabel::enterEvent(event);
}

void PlainLinkText::leaveEvent(QEvent* event)
{
    popPointingHand();
    QLabel::leaveEvent(event);
}

// A link hidden under the pointer gets no leave event; the pointer must not
// stay a hand.
void PlainLinkText::hideEvent(QHideEvent* event)
{
    popPointingHand();
    QLabel::hideEvent(event);
}

void PlainLinkText::mousePressEvent(QMouseEvent* event)
{
    // An accepted press makes sure that the matching release comes to this label and not to its
    // parent.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void PlainLinkText::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the link before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Nothing is shown when no handler opens the address.
    QDesktopServices::openUrl(m_url);
}

void PlainLinkText::pushPointingHand()
{
    if (m_hasPushedCursor)
        return;
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    m_hasPushedCursor = true;
}

void PlainLinkText::popPointingHand()
{
    if (!m_hasPushedCursor)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_hasPushedCursor = false;
}
