#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QUuid>

#include <optional>

class JobListModel;
class JobRowDelegate;
class JobRowWidget;

// The list of jobs, one row per job in queue order, in an inset panel. Only
// the rows on screen have controls (real widgets, so they work with mouse and
// keyboard and carry accessible names); they are opened and closed as the
// list scrolls, so thousands of jobs cost no more than a screenful. Rows are
// chosen as in any list: a click, Shift and Ctrl with a click or the arrows.
class JobListView : public QListView {
    Q_OBJECT

public:
    JobListView(JobListModel* model, JobRowDelegate* delegate, QWidget* parent = nullptr);

    // Shows the burn-in column at this width in every waiting row; 0 hides it.
    void setBurnInColumnWidth(int width);
    // The rows that currently have controls, in list order.
    QList<JobRowWidget*> rowWidgets() const;
    // The control Tab reaches just before the first row's controls, so the
    // rows sit in the window's tab order where they sit on the screen.
    void setTabPredecessor(QWidget* widget);

    // Brings row into view and gives the focus to its first control, once
    // the rows are laid out.
    void focusRow(int row);

    // A run starts: the list follows its work again, until the user scrolls.
    void followRun();
    // Brings row to the top when it is not wholly in view, unless the user
    // has scrolled since the run started.
    void keepInView(int row);

    // The ids of the chosen rows, in list order.
    QList<QUuid> selectedJobIds() const;
    // The rows a key acts on: the chosen ones when the row holding the focus
    // is among them or no row holds it, else the row holding the focus.
    QList<QUuid> jobIdsToActOn() const;
    // The row holding the keyboard focus, or the list's current row while
    // the list itself has it; -1 for none.
    int focusedRow() const;
    // Where a row's menu opens when the keyboard asks for it: under the row.
    QPoint menuPlace(int row) const;

    // The list takes whatever height the window's other parts leave it, and
    // always at least one row's.
    QSize minimumSizeHint() const override;

signals:
    // The user asked for a row's menu: right-click or the menu key.
    void rowMenuRequested(int row, const QPoint& globalPos);
    // A double click on a row, beside its controls.
    void rowDoubleClicked(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the keyboard focus goes once the rows are laid out again: a row's
    // place and which of its controls (where a removed row had the focus, or
    // a row to be focused).
    struct FocusPlace {
        int row;
        qsizetype control;
    };

    void syncRowWidgets();
    void chainTabOrder();
    // Gives the focus to the same control of the row now in the removed row's
    // place, or of its nearest neighbour that has one.
    void refocus(FocusPlace place);
    // The open row that holds widget, or -1.
    qsizetype openRowHolding(const QWidget* widget) const;
    // Tab from the last control on screen: scrolls the next row with a
    // control into view and gives that control the focus.
    bool focusBeyondScreen(bool next);

    JobRowDelegate* m_delegate;
    QWidget* m_tabPredecessor = nullptr;
    std::optional<FocusPlace> m_focusToRestore;
    // The user moved the list (wheel, scroll bar, Tab to a row) in this run.
    bool m_userScrolled = false;
    // The rows whose controls are open, in list order.
    QList<QPersistentModelIndex> m_openRows;
};
