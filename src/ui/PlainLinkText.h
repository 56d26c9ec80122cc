#pragma once

#include <QLabel>
#include <QUrl>

// A link that looks exactly like the text around it: it takes its font and
// colour from its surroundings, and only the pointing hand over it tells that
// it can be clicked. A click opens the address with the desktop's handler.
class PlainLinkText : public QLabel {
    Q_OBJECT

public:
    PlainLinkText(const QString& title, const QUrl& url, QWidget* parent = nullptr);
    ~PlainLinkText() override;

    QString title() const { return text(); }
    QUrl url() const { return m_url; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pushPointingHand();
    void popPointingHand();

    QUrl m_url;
    bool m_hasPushedCursor = false;
};
