#pragma once

#include <QWidget>

class QAction;
class QPushButton;

// What takes the control bar's place during a run: "Add…", and "Stop", which
// ends the whole run at once. One press is enough; the button then waits,
// disabled, for the run to end.
class RunBar : public QWidget {
    Q_OBJECT

public:
    // addFiles and addFolder are offered by the bar's "Add…" button.
    RunBar(QAction* addFiles, QAction* addFolder, QWidget* parent = nullptr);

    // A new run: "Stop" can be pressed again.
    void reset();

signals:
    void stopClicked();

private:
    QPushButton* m_add;
    QPushButton* m_stop;
};
