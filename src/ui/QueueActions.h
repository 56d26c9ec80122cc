#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

class BurnInEngine;
class JobListView;
class QAction;
class QMenu;
class QPoint;

// What the user does to the queue's rows, beyond each row's own controls:
// remove the chosen rows (Delete), the unticked ones, the failed ones with the
// completed ones, or all of them (asking first while a run goes); and each
// row's menu (a right click, the menu key or Shift+F10): Show in Folder, Open
// Proxy, Show Detail (Ctrl+I, or a double click), Retry, Remove. Rows being read or encoded are never removed.
class QueueActions : public QObject {
    Q_OBJECT

public:
    QueueActions(BurnInEngine* engine, JobListView* list, QObject* parent = nullptr);

    QAction* removeChosenAction() const { return m_removeChosen; }
    QAction* removeUntickedAction() const { return m_removeUnticked; }
    QAction* clearFinishedAction() const { return m_clearFinished; }
    QAction* removeAllAction() const { return m_removeAll; }
    QAction* showDetailAction() const { return m_showDetail; }
    // The queue's actions, in the order a menu shows them (null for a separator).
    QList<QAction*> menuActions() const;

    // Opens the menu of one row at globalPos; it acts on that row, and Remove
    // on the chosen rows when the row is one of them.
    QMenu* showRowMenu(int row, const QPoint& globalPos);
    // Opens the detail window of one row.
    void showDetail(int row);

signals:
    // Nothing could open the file or folder at path.
    void nothingOpened(const QString& path);
    // A removal left these files in the queue: they are being read or encoded.
    void keptAtWork(const QStringList& names);

private:
    QAction* makeAction(const QString& text, const QString& objectName);
    void removeAll();
    // Removes what of ids may go, and says what stays.
    void removeWhatMayGo(const QList<QUuid>& ids);
    // The ids Remove in a row's menu takes: the chosen rows when row is one
    // of them, else row alone.
    QList<QUuid> removalFor(int row) const;
    int removableCount(const QList<QUuid>& ids) const;
    void scheduleStates();
    void showStates();
    void showKeyedStates();

    BurnInEngine* m_engine;
    JobListView* m_list;
    bool m_statesPending = false;
    QAction* m_removeChosen;
    QAction* m_removeUnticked;
    QAction* m_clearFinished;
    QAction* m_removeAll;
    QAction* m_showDetail;
    QAction* m_rowMenuKey;
};
