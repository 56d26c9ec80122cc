#pragma once

#include <QPushButton>

// A push button drawn as a window's default button is: its face in the accent
// colour, deepened where the theme's selection text would be hard to read on
// it. Focused from the keyboard it shows a ring inside its edge, which the
// style's own focus mark, drawn in the accent colour, would not.
class DefaultButton : public QPushButton {
    Q_OBJECT

public:
    explicit DefaultButton(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintAsDefault();
};
