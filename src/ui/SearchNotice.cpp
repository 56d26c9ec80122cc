/*
 * A small floating strip that names what is being searched and offers to cancel it. showItems()
 * sets the text, places the strip and raises it, or hides it for an empty list. The button and
 * Escape both end in cancelRequested; the strip does not hide itself then, but waits for
 * showItems() with no items. An event filter on the parent and on the widgets given to keepAbove()
 * places it anew when one of them moves, resizes, appears or goes.
 */
#include "ui/SearchNotice.h"

#include "ui/Fonts.h"
#include "ui/NoticeFrame.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::Literals::StringLiterals;

SearchNotice::SearchNotice(QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    setObjectName(u"searchNotice"_s);
    m_text->setFont(Fonts::system(11));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setForegroundRole(QPalette::ToolTipText);
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancelSearch"_s);
    connect(cancel, &QAbstractButton::clicked, this, &SearchNotice::cancelRequested);
    // Only while the notice is shown.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &SearchNotice::cancelRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(12);
    layout->addWidget(m_text, 1);
    layout->addWidget(cancel);
    // The parent is used without a check, so it must not be null.
    parent->installEventFilter(this);
    hide();
}

QString SearchNotice::text(const QList<QUrl>& items)
{
    if (items.size() != 1)
        return u"Searching %1 items\u2026"_s.arg(items.size());
    // cleanPath() drops a trailing slash, after which fileName() finds the last folder:
    // "/media/Card/" gives "Card". The root "/" has no file name, so the path itself is shown.
    const QString path = QDir::cleanPath(items.first().toLocalFile());
    const QString name = QFileInfo(path).fileName();
    return u"Searching \u201c%1\u201d\u2026"_s.arg(name.isEmpty() ? path : name);
}

void SearchNotice::showItems(const QList<QUrl>& items)
{
    if (items.isEmpty()) {
        hide();
        return;
    }
    m_text->setText(text(items));
    setAccessibleName(m_text->text());
    place();
    show();
    raise();
}

void SearchNotice::keepAbove(const QList<QWidget*>& below)
{
    m_below.clear();
    for (QWidget* widget : below) {
        m_below.append(widget);
        widget->installEventFilter(this);
    }
}

bool SearchNotice::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // While hidden there is nothing to move: showItems() places the notice before showing it.
        if (isVisible())
            place();
        break;
    default:
        break;
    }
    // The base class lets the event through, so the watched widgets still handle it themselves.
    return QWidget::eventFilter(watched, event);
}

void SearchNotice::place()
{
    NoticeFrame::place(this, m_below);
}

void SearchNotice::paintEvent(QPaintEvent*)
{
    NoticeFrame::paint(this);
}
