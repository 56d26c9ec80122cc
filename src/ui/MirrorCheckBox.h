#pragma once

#include <QCheckBox>

// A check box that shows a value owned elsewhere. A click only reports
// itself; the box changes when its owner sets the new value. Assistive
// technology's toggle clicks it too.
class MirrorCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit MirrorCheckBox(QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};
