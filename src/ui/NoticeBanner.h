#pragma once

#include <QLabel>
#include <QPointer>

#include <chrono>

class QTimer;

// A short message floating at the bottom of the window for a few seconds,
// such as what a drop left out. Its text can be selected, so a folder path it
// names can be copied.
class NoticeBanner : public QLabel {
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget* parent);

    // Shows text for duration, in place of any message still shown.
    void showMessage(const QString& text, std::chrono::milliseconds duration);
    // Keeps the banner centred near the bottom of its parent, above below
    // while that is shown.
    void place();
    // A part of the parent's bottom the banner must not cover.
    void keepAbove(QWidget* below) { m_below = below; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_hideTimer;
    QPointer<QWidget> m_below;
};
