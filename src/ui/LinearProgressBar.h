#pragma once

#include "ui/ColorRoles.h"

#include <QWidget>

// A thin bar that fills from the left with a fraction from 0 to 1, in a tint.
class LinearProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit LinearProgressBar(QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Clamped to 0...1.
    void setValue(double value);
    ColorRole tint() const { return m_tint; }
    void setTint(ColorRole tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0.0;
    ColorRole m_tint = ColorRole::accent;
};
