#include "ui/JobListView.h"

#include "ui/AccessibleJobList.h"
#include "ui/JobListModel.h"
#include "ui/JobRowDelegate.h"
#include "ui/JobRowWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

const qreal panelRadius = 8.0;

bool isFocusable(const QWidget* control)
{
    return control->isVisibleTo(control->window()) && control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

bool isReachable(const QWidget* control)
{
    return isFocusable(control) && (control->focusPolicy() & Qt::TabFocus);
}

// The first reachable control of the row, going forwards, or the last, going
// backwards, starting after (or before) position; none when there is none.
QWidget* reachableControl(const JobRowWidget* row, bool next, qsizetype position)
{
    const QList<QWidget*> controls = row->focusableControls();
    // Position -1 going forwards, or the number of controls going backwards, covers the whole row:
    // backwards from 3 tries 2, 1 and 0.
    for (qsizetype i = position + (next ? 1 : -1); i >= 0 && i < controls.size(); i += next ? 1 : -1) {
        if (isReachable(controls[i]))
            return controls[i];
    }
    return nullptr;
}

} // namespace

JobListView::JobListView(JobListModel* model, JobRowDelegate* delegate, QWidget* parent)
    : QListView(parent)
    , m_delegate(delegate)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&AccessibleJobList::create);
        return true;
    }();
    Q_UNUSED(accessible);
    setModel(model);
    setItemDelegate(delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Tab moves from row to row, on each row's first control; a click on a
    // row gives the list the focus, where the arrows move between rows.
    setFocusPolicy(Qt::ClickFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setResizeMode(QListView::Adjust);
    // The panel is drawn in paintEvent; outside it the window shows through.
    viewport()->setAutoFillBackground(false);
    // Only the user's own moves of the scroll bar trigger actions.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_userScrolled = true; });
}

void JobListView::focusRow(int row)
{
    if (row < 0 || row >= model()->rowCount())
        return;
    m_focusToRestore = FocusPlace{row, 0};
    scrollTo(model()->index(row, 0));
    scheduleDelayedItemsLayout();
}

QList<QUuid> JobListView::selectedJobIds() const
{
    QModelIndexList chosen = selectionModel()->selectedRows();
    std::sort(chosen.begin(), chosen.end());
    QList<QUuid> ids;
    for (const QModelIndex& index : std::as_const(chosen))
        ids.append(index.data(JobListModel::JobIdRole).toUuid());
    return ids;
}

QList<QUuid> JobListView::jobIdsToActOn() const
{
    const int focused = focusedRow();
    if (focused < 0 || selectionModel()->isRowSelected(focused))
        return selectedJobIds();
    return {model()->index(focused, 0).data(JobListModel::JobIdRole).toUuid()};
}

int JobListView::focusedRow() const
{
    const qsizetype open = openRowHolding(QApplication::focusWidget());
    if (open >= 0)
        return m_openRows[open].row();
    return hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void JobListView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, the menu is that of the focused row, under it.
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    const int row = byKey ? focusedRow() : indexAt(event->pos()).row();
    if (row >= 0)
        emit rowMenuRequested(row, byKey ? menuPlace(row) : event->globalPos());
}

QPoint JobListView::menuPlace(int row) const
{
    return viewport()->mapToGlobal(visualRect(model()->index(row, 0)).bottomLeft());
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The list's own signal does not come for rows whose controls are open.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        emit rowDoubleClicked(index.row());
    QListView::mouseDoubleClickEvent(event);
}

void JobListView::followRun()
{
    m_userScrolled = false;
}

void JobListView::keepInView(int row)
{
    if (m_userScrolled || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    // A row only partly in view fails this test as well: in a viewport 300 high, a row from 280 to
    // 339 is moved to the top. scrollTo sets the scroll bar's value without triggering an action,
    // so it does not count as the user's scrolling.
    if (!viewport()->rect().contains(visualRect(index)))
        scrollTo(index, QAbstractItemView::PositionAtTop);
}

void JobListView::wheelEvent(QWheelEvent* event)
{
    // Set even when the list is already at its end and the wheel moves nothing.
    m_userScrolled = true;
    QListView::wheelEvent(event);
}

void JobListView::setBurnInColumnWidth(int width)
{
    // Rows opened later are made through the delegate, so it needs the width as well as the rows
    // open now.
    m_delegate->setBurnInColumnWidth(width);
    for (JobRowWidget* row : rowWidgets())
        row->setBurnInColumnWidth(width);
}

QList<JobRowWidget*> JobListView::rowWidgets() const
{
    QList<JobRowWidget*> rows;
    for (const QPersistentModelIndex& index : m_openRows) {
        // An index whose row or widget has gone yields null and is skipped, so the result can be
        // shorter than m_openRows.
        if (auto* row = qobject_cast<JobRowWidget*>(indexWidget(index)))
            rows.append(row);
    }
    return rows;
}

void JobListView::setTabPredecessor(QWidget* widget)
{
    m_tabPredecessor = widget;
    chainTabOrder();
}

QSize JobListView::minimumSizeHint() const
{
    return QSize(0, m_delegate->tallestRowHeight());
}

void JobListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // The list lays every row out again on any change of data, in case a
    // height changed. A row's height follows only its status, so a progress
    // report skips that and just updates its row.
    if (roles.contains(JobListModel::StatusRole) || roles.contains(JobListModel::FolderRole))
        QListView::dataChanged(topLeft, bottomRight, roles);
    else
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void JobListView::updateGeometries()
{
    QListView::updateGeometries();
    syncRowWidgets();
}

void JobListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    syncRowWidgets();
}

// The base class releases the editors of the rows that go, so the focus is noted before it is
// called. The place kept is start, not the focused row: after removing 3 to 5, the former row 6 is
// number 3. The focus itself is restored by the next syncRowWidgets.
void JobListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QWidget* focused = QApplication::focusWidget();
    for (const QPersistentModelIndex& index : std::as_const(m_openRows)) {
        auto* row = qobject_cast<JobRowWidget*>(indexWidget(index));
        if (focused && row && index.row() >= start && index.row() <= end && row->isAncestorOf(focused))
            m_focusToRestore = FocusPlace{start, row->focusableControls().indexOf(focused)};
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

bool JobListView::focusNextPrevChild(bool next)
{
    // Tried first, because the tab chain knows only the open rows and would leave the list after
    // the last of them.
    if (focusBeyondScreen(next))
        return true;
    const bool moved = QListView::focusNextPrevChild(next);
    // A row the focus lands in is shown whole, and stays where the user took it.
    const qsizetype row = openRowHolding(QApplication::focusWidget());
    if (row >= 0) {
        m_userScrolled = true;
        scrollTo(m_openRows[row]);
    }
    return moved;
}

qsizetype JobListView::openRowHolding(const QWidget* widget) const
{
    for (qsizetype i = 0; widget && i < m_openRows.size(); ++i) {
        const QWidget* row = indexWidget(m_openRows[i]);
        if (row && row->isAncestorOf(widget))
            return i;
    }
    return -1;
}

bool JobListView::focusBeyondScreen(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    const qsizetype open = openRowHolding(focused);
    // Only the outermost open row in the direction of travel matters; from any other, the tab
    // chain already leads to the next row.
    if (open < 0 || open != (next ? m_openRows.size() - 1 : 0))
        return false;
    const auto* edgeRow = qobject_cast<JobRowWidget*>(indexWidget(m_openRows[open]));
    // While the edge row has another reachable control, the ordinary move finds it.
    if (!edgeRow || reachableControl(edgeRow, next, edgeRow->focusableControls().indexOf(focused)))
        return false;
    const int step = next ? 1 : -1;
    // Rows without a reachable control are scrolled past. m_openRows is rebuilt as the list
    // scrolls, so it is read only once here, for the starting row.
    for (int row = m_openRows[open].row() + step; row >= 0 && row < model()->rowCount(); row += step) {
        const QModelIndex index = model()->index(row, 0);
        m_userScrolled = true;
        // Scrolling runs syncRowWidgets, which opens the row; only then can indexWidget find its
        // controls.
        scrollTo(index);
        const auto* shown = qobject_cast<JobRowWidget*>(indexWidget(index));
        const qsizetype start = next ? -1 : (shown ? shown->focusableControls().size() : 0);
        if (QWidget* control = shown ? reachableControl(shown, next, start) : nullptr) {
            control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void JobListView::syncRowWidgets()
{
    const int rowCount = model()->rowCount();
    const QRect area = viewport()->rect();
    int first = 0;
    // With last below first the range is empty: every open row is closed and none is opened.
    int last = -1;
    if (rowCount > 0 && !area.isEmpty()) {
        const QModelIndex top = indexAt(QPoint(area.center().x(), area.top()));
        const QModelIndex bottom = indexAt(QPoint(area.center().x(), area.bottom()));
        // No row at the bottom point means the rows end above it, so the last row is taken. With
        // ten rows of 40 in a viewport 300 high, the points at 0 and 299 hit rows 0 and 7.
        first = top.isValid() ? top.row() : 0;
        last = bottom.isValid() ? bottom.row() : rowCount - 1;
    }

    for (const QPersistentModelIndex& index : std::as_const(m_openRows)) {
        // An invalid index's job has gone, and the list has closed its controls.
        if (index.isValid() && (index.row() < first || index.row() > last))
            closePersistentEditor(index);
    }
    // Refilled in row order, because focusBeyondScreen takes the two ends as the edges and refocus
    // counts from the first entry.
    m_openRows.clear();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (!isPersistentEditorOpen(index))
            openPersistentEditor(index);
        m_openRows.append(index);
    }
    chainTabOrder();
    // Cleared before the focus moves, so a further sync caused by that move does not restore it
    // twice.
    if (const std::optional<FocusPlace> place = std::exchange(m_focusToRestore, std::nullopt))
        refocus(*place);
}

void JobListView::refocus(FocusPlace place)
{
    const QList<JobRowWidget*> rows = rowWidgets();
    if (rows.isEmpty())
        return;
    // The row in the removed one's place, then those below it, then those above.
    const qsizetype first = std::clamp<qsizetype>(place.row - m_openRows.first().row(), 0, rows.size() - 1);
    QList<JobRowWidget*> candidates = rows.mid(first);
    for (qsizetype i = first - 1; i >= 0; --i)
        candidates.append(rows[i]);
    // A row with the same control first, so a keyboard user removing row
    // after row keeps pressing the same key; else any control.
    for (JobRowWidget* row : candidates) {
        QWidget* same = row->focusableControls().value(place.control);
        if (same && isFocusable(same)) {
            same->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    for (JobRowWidget* row : candidates) {
        for (QWidget* control : row->focusableControls()) {
            if (isReachable(control)) {
                control->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
}

void JobListView::chainTabOrder()
{
    QWidget* previous = m_tabPredecessor;
    for (JobRowWidget* row : rowWidgets()) {
        for (QWidget* control : row->focusableControls()) {
            // Qt leaves a control without focus out of the order.
            if (control->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
}

void JobListView::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints the same viewport, since
        // a widget can have only one active painter at a time. The panel is drawn first so that it
        // lies beneath the rows.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(viewport()->rect()), panelRadius, panelRadius);
    }
    QListView::paintEvent(event);
}
