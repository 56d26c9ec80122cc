#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The bar below the job list, hidden during a run: select all or none of the
// waiting jobs, clear the finished ones, and "Go", the window's default
// button.
class ControlBar : public QWidget {
    Q_OBJECT

public:
    explicit ControlBar(QWidget* parent = nullptr);

    QPushButton* goButton() const { return m_go; }

    void showState(bool hasQueuedJobs, bool allQueuedSelected, bool hasCompletedJobs, bool hasSelectedQueuedJobs);

signals:
    void selectionToggleClicked();
    void clearCompletedClicked();
    void goClicked();

private:
    QPushButton* m_selectionToggle;
    QPushButton* m_clearCompleted;
    QLabel* m_hint;
    QPushButton* m_go;
};
