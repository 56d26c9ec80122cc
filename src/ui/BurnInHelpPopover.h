#pragma once

#include <QFrame>

// The short explanation of the burn-in column, shown next to its header until
// the user clicks elsewhere.
class BurnInHelpPopover : public QFrame {
    Q_OBJECT

public:
    explicit BurnInHelpPopover(QWidget* parent = nullptr);

    void showBelow(QWidget* anchor);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
};
