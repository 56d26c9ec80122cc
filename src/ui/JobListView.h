#pragma once

#include <QListView>
#include <QPersistentModelIndex>

class JobListModel;
class JobRowDelegate;
class JobRowWidget;

// The list of jobs, one row per job in queue order, in an inset panel. Only
// the rows on screen have controls (real widgets, so they work with mouse and
// keyboard and carry accessible names); they are opened and closed as the
// list scrolls, so thousands of jobs cost no more than a screenful.
class JobListView : public QListView {
    Q_OBJECT

public:
    JobListView(JobListModel* model, JobRowDelegate* delegate, QWidget* parent = nullptr);

    // Shows the burn-in column at this width in every waiting row; 0 hides it.
    void setBurnInColumnWidth(int width);
    // The rows that currently have controls, in list order.
    QList<JobRowWidget*> rowWidgets() const;

    // The list takes whatever height the window's other parts leave it.
    QSize minimumSizeHint() const override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncRowWidgets();
    void chainTabOrder();

    JobRowDelegate* m_delegate;
    // The rows whose controls are open, in list order.
    QList<QPersistentModelIndex> m_openRows;
};
