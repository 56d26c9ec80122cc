#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class ElidedLabel;
class QAction;
class LinearProgressBar;
class QLabel;
class QPushButton;

// The bar at the bottom while the queue is not empty, during a run too: the
// overall progress, "2 of 5 done" with the run's time left, "Add…" to add
// more, and where the proxies go, with "Show in Folder"; below it, while a
// run keeps a folder that is no longer the choice, where the next run's go.
class SummaryBar : public QWidget {
    Q_OBJECT

public:
    struct Values {
        double overallProgress = 0.0;
        QString countText;
        // "12m left", once the run's rate is known.
        std::optional<QString> timeLeft;
        QStringList exportFolders;
        // Where the next run exports, when it differs from exportFolders.
        std::optional<QString> nextRunFolder;
    };

    // addFiles and addFolder are offered by its "Add…" button.
    SummaryBar(QAction* addFiles, QAction* addFolder, QWidget* parent = nullptr);

    void showValues(const Values& values);
    // Puts widget (the output folder choice) at the end of the export row.
    void addToExportRow(QWidget* widget);

signals:
    void revealClicked();

private:
    QWidget* makeExportRow();

    LinearProgressBar* m_progress;
    QLabel* m_count;
    QLabel* m_timeLeft;
    QPushButton* m_add;
    QPushButton* m_reveal;
    QWidget* m_exportRow;
    ElidedLabel* m_exportPath;
    ElidedLabel* m_nextRun;
};
