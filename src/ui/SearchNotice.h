#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;

// Says, at the bottom of the window, which dropped items are being searched,
// with a button that cancels the search; Escape cancels too. It looks as the
// window's other notices do, floats above the first of the widgets it keeps
// above that is shown, and follows them as they come, go and move.
class SearchNotice : public QWidget {
    Q_OBJECT

public:
    explicit SearchNotice(QWidget* parent);

    // "Searching “Card”…" for one item, "Searching 3 items…" for more. Pure.
    static QString text(const QList<QUrl>& items);
    // Shows the text of items, or hides when there are none.
    void showItems(const QList<QUrl>& items);
    void keepAbove(const QList<QWidget*>& below);

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QLabel* m_text;
    QList<QPointer<QWidget>> m_below;
};
