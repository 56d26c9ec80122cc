#pragma once

#include <QCheckBox>

// A check box that shows a value owned elsewhere. A click only reports
// itself; the box changes when its owner sets the new value.
class MirrorCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};
