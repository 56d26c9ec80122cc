#pragma once

#include <QWidget>

class MirrorCheckBox;
class QGraphicsOpacityEffect;

// The burn-in cell of a waiting row: a check box at the left of a cell as wide
// as the column's header. While its job is not selected the box cannot be
// clicked and the whole cell is drawn at 40%.
class BurnInCell : public QWidget {
    Q_OBJECT

public:
    explicit BurnInCell(QWidget* parent = nullptr);

    MirrorCheckBox* checkBox() const { return m_checkBox; }
    void setChecked(bool checked);
    // Inactive while the job is not included in the next run.
    void setActive(bool active);
    bool isActive() const;
    double opacity() const;

private:
    MirrorCheckBox* m_checkBox;
    QGraphicsOpacityEffect* m_opacity;
};
