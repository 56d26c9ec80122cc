#pragma once

#include <QWidget>

class QPushButton;

// What takes the control bar's place during a run: "Stop", which ends the
// whole run at once. One press is enough; the button then waits, disabled,
// for the run to end.
class RunBar : public QWidget {
    Q_OBJECT

public:
    explicit RunBar(QWidget* parent = nullptr);

    // A new run: "Stop" can be pressed again.
    void reset();

signals:
    void stopClicked();

private:
    QPushButton* m_stop;
};
