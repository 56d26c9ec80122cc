#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

class ElidedLabel;
class LinearProgressBar;
class QLabel;
class QPushButton;

// The bar at the bottom while the queue is not empty: the overall progress,
// "2 of 5 done", and the output folder with "Show in Folder".
class SummaryBar : public QWidget {
    Q_OBJECT

public:
    explicit SummaryBar(QWidget* parent = nullptr);

    void showValues(double overallProgress, int doneCount, int jobCount, const std::optional<QUrl>& outputDir);
    // Puts widget (the output folder choice) at the end of the export row.
    void addToExportRow(QWidget* widget);

signals:
    void revealClicked();

private:
    QWidget* makeExportRow();

    LinearProgressBar* m_progress;
    QLabel* m_count;
    QPushButton* m_reveal;
    QWidget* m_exportRow;
    ElidedLabel* m_exportPath;
};
