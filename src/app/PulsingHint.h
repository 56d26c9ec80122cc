#pragma once

#include <QWidget>

// "mouseover any line / to see what it means" under the overlay lines, in a
// red that pulses between faint and strong and turns through every hue.
class PulsingHint : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal hue READ hue WRITE setHue)

public:
    explicit PulsingHint(qreal size, QWidget* parent = nullptr);

    // The font size follows the illustration's width.
    void setSize(qreal size);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Degrees the red is turned by.
    qreal hue() const { return m_hue; }
    void setHue(qreal hue);

    QSize sizeHint() const override;

    // The red turned by hue degrees, lightened where it would be hard to
    // read: at its strongest it keeps the contrast every text of the program
    // keeps against the lightest grey of the illustration.
    static QColor legibleColour(qreal hue);
    // That grey, and the strongest opacity the hint is drawn at.
    static QColor lightestBackground();
    static qreal strongestOpacity();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startAnimations();
    QFont hintFont() const;
    qreal lineGap() const { return m_size / 5.0; }

    qreal m_size;
    qreal m_opacity;
    qreal m_hue = 0.0;
    bool m_animationsStarted = false;
};
