#pragma once

#include <QList>
#include <QWidget>

class HoverableMockupLine;
class PulsingHint;
class QVBoxLayout;

// The help window's picture of a proxy: a dark 16:9 frame with the four
// burned-in overlay lines in its top right corner and the hint at the bottom.
// Everything in it is sized from its width.
class BurnInMockup : public QWidget {
    Q_OBJECT

public:
    explicit BurnInMockup(QWidget* parent = nullptr);

    QList<HoverableMockupLine*> lines() const { return m_lines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The largest 16:9 area that fits the widget, centred.
    QRectF frame() const;
    void applySizes();
    void placeChildren();

    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QList<HoverableMockupLine*> m_lines;
    PulsingHint* m_hint;
};
