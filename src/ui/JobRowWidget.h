#pragma once

#include "engine/ProxyJob.h"

#include <QUuid>

#include <optional>
#include <QWidget>

class BurnInCell;
class ElidedLabel;
class LinearProgressBar;
class QHBoxLayout;
class MirrorCheckBox;
class PlainButton;
class QLabel;
class QPushButton;

// What a job's row shows beside the job's own fields.
struct JobRowContext {
    // The source's folder, when another job's source has the same name.
    std::optional<QString> folder;
    // How long the job has reported encoding progress, in seconds.
    double encodingSeconds = 0.0;
};

// The controls and texts of one job's row in the job list. It shows a copy
// of its job and reports clicks on its controls with the job's id; the owner
// of the job acts on them and hands the row the changed copy.
class JobRowWidget : public QWidget {
    Q_OBJECT

public:
    // The row's shapes, which differ in height; each also comes with the
    // folder line that sources of the same name show.
    enum class Shape { waiting, progress, failed };
    static Shape shapeFor(const JobStatus& status);



    explicit JobRowWidget(QWidget* parent = nullptr);

    QUuid jobId() const { return m_jobId; }
    void setJob(const ProxyJob& job, const JobRowContext& context = JobRowContext());
    // The burn-in column's current width; 0 hides it.
    void setBurnInColumnWidth(int width);
    // The controls a keyboard user may reach, in row order; those hidden or
    // without focus in the row's state are passed by. The row is one Tab
    // stop, its first control shown; Left and Right move along the row.
    QList<QWidget*> focusableControls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void includeClicked(const QUuid& jobId);
    void burnInClicked(const QUuid& jobId);
    void removeClicked(const QUuid& jobId);
    void retryClicked(const QUuid& jobId);
    void makeAgainClicked(const QUuid& jobId);

private:
    QWidget* makeJobColumn();
    void nameControls(const QString& fileName);
    void showControlsFor(const ProxyJob& job);
    void showTexts(const ProxyJob& job, const JobRowContext& context);
    void showProgress(const ProxyJob& job);
    void fitStatusWidth();
    // The controls the row's state shows, in row order.
    QList<QWidget*> shownControls() const;
    // Tab stops at the first of them only; the others take the focus from the arrows or a click.
    void keepOneTabStop();

    QUuid m_jobId;
    bool m_isWaiting = true;
    // Being worked on or done: the status takes the focus as a control would.
    bool m_statusIsControl = false;
    int m_burnInColumnWidth = 0;

    QWidget* m_includeColumn;
    MirrorCheckBox* m_include;
    BurnInCell* m_burnIn;
    QHBoxLayout* m_line;
    ElidedLabel* m_name;
    ElidedLabel* m_status;
    ElidedLabel* m_folder;
    QLabel* m_remaining;
    LinearProgressBar* m_progress;
    PlainButton* m_remove;
    QPushButton* m_retry;
    // For a proxy found made otherwise than now.
    QPushButton* m_makeAgain;
};
