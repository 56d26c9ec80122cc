/*
 * Builds the accessible tree of the job list from its row widgets. The factory picks an interface
 * by class name; the list answers count, child and index from rows(), asked afresh of the view on
 * each call, and a row finds its list by walking up its ancestors. An index therefore holds only
 * until the rows change.
 */
#include "ui/AccessibleJobList.h"

#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"

AccessibleJobList::AccessibleJobList(JobListView* list)
    : QAccessibleWidget(list, QAccessible::List)
{
}

QAccessibleInterface* AccessibleJobList::create(const QString& className, QObject* object)
{
    if (className == QLatin1String("JobListView"))
        return new AccessibleJobList(static_cast<JobListView*>(object));
    if (className == QLatin1String("JobRowWidget"))
        return new AccessibleJobRow(static_cast<JobRowWidget*>(object));
    // Null lets QAccessible go on to other factories and to the base class's name.
    return nullptr;
}

int AccessibleJobList::childCount() const
{
    return static_cast<int>(rows().size());
}

QAccessibleInterface* AccessibleJobList::child(int index) const
{
    const QList<JobRowWidget*> shown = rows();
    if (index < 0 || index >= shown.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(shown[index]);
}

int AccessibleJobList::indexOfChild(const QAccessibleInterface* child) const
{
    // A row the view no longer lists gives -1.
    return static_cast<int>(rows().indexOf(qobject_cast<JobRowWidget*>(child->object())));
}

QList<JobRowWidget*> AccessibleJobList::rows() const
{
    return static_cast<const JobListView*>(widget())->rowWidgets();
}

AccessibleJobRow::AccessibleJobRow(JobRowWidget* row)
    : QAccessibleWidget(row, QAccessible::ListItem)
{
}

// A row lives in the list's viewport; to assistive technology it is an item of the list.
QAccessibleInterface* AccessibleJobRow::parent() const
{
    if (JobListView* shownIn = list())
        return QAccessible::queryAccessibleInterface(shownIn);
    return QAccessibleWidget::parent();
}

QAccessible::State AccessibleJobRow::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const JobListView* shownIn = list();
    if (!shownIn)
        return state;
    state.selectable = true;
    // The row is matched to its model index by position: its geometry is in the viewport's
    // coordinates, which indexAt expects. A centre over no index reads as not selected.
    const QModelIndex index = shownIn->indexAt(widget()->geometry().center());
    state.selected = index.isValid() && shownIn->selectionModel()->isRowSelected(index.row());
    return state;
}

JobListView* AccessibleJobRow::list() const
{
    // The viewport lies between row and list, so the direct parent is not enough.
    for (QWidget* ancestor = widget()->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* found = qobject_cast<JobListView*>(ancestor))
            return found;
    }
    return nullptr;
}
