#pragma once

#include <QAccessibleWidget>

class JobListView;
class JobRowWidget;

// What assistive technology sees of the job list: a list whose items are the
// rows on screen, each holding its row's controls (check boxes, Remove,
// Retry, the progress bar) rather than the bare file names an item view
// would show.
class AccessibleJobList : public QAccessibleWidget {
public:
    explicit AccessibleJobList(JobListView* list);

    // The factory QAccessible asks for the interface of a widget.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    QList<JobRowWidget*> rows() const;
};

// One row of the job list: a list item named by its file, described by its
// status, chosen or not, holding its controls.
class AccessibleJobRow : public QAccessibleWidget {
public:
    explicit AccessibleJobRow(JobRowWidget* row);

    QAccessibleInterface* parent() const override;
    QAccessible::State state() const override;

private:
    JobListView* list() const;
};
