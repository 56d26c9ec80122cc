#pragma once

#include "app/MockupLayout.h"

#include <QWidget>

// One overlay line of the help illustration. While the pointer is over it,
// or it has the keyboard focus, it shows what the line means, on an
// accent-coloured background.
class HoverableMockupLine : public QWidget {
    Q_OBJECT

public:
    explicit HoverableMockupLine(const MockupLine& line, QWidget* parent = nullptr);

    // The font size follows the illustration's width.
    void setSize(qreal size);
    bool isHovering() const { return m_isHovering; }
    // What the line shows now.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void hoveringChanged(bool hovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showExplanation();
    QFont lineFont() const;
    qreal horizontalPadding() const { return m_size * 0.25; }
    qreal verticalPadding() const { return m_size / 10.0; }

    QString m_display;
    QString m_explanation;
    qreal m_size;
    QFont::Weight m_weight;
    bool m_isHovering = false;
    bool m_pointerOver = false;
};
