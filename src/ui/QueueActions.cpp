/*
 * Turns keys, menu items and clicks on the job list into calls on the engine. The actions made in
 * the constructor last as long as this object and look up their jobs when triggered; a row's menu
 * is built for each request and holds on to job ids. Enabled states are refreshed along two paths,
 * one direct for the actions with keys and one queued for the rest. Removal by id, from the key or
 * the row menu, goes through removeWhatMayGo(), which also reports the files that stay.
 */
#include "ui/QueueActions.h"

#include "engine/BurnInEngine.h"
#include "platform/FolderOpener.h"
#include "platform/FolderRevealer.h"
#include "ui/JobDetailDialog.h"
#include "ui/JobListView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString removeText(int count)
{
    return count > 1 ? u"&Remove %1 Files"_s.arg(count) : u"&Remove"_s;
}

} // namespace

QueueActions::QueueActions(BurnInEngine* engine, JobListView* list, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_list(list)
    , m_removeChosen(makeAction(u"&Remove Selected"_s, u"removeSelected"_s))
    , m_removeUnticked(makeAction(u"Remove &Unticked"_s, u"removeUnticked"_s))
    , m_clearFinished(makeAction(u"Clear Completed and &Failed"_s, u"clearCompletedAndFailed"_s))
    , m_removeAll(makeAction(u"Remove &All\u2026"_s, u"removeAll"_s))
    , m_showDetail(makeAction(u"Show &Detail\u2026"_s, u"showDetail"_s))
    , m_rowMenuKey(makeAction(u"Row Menu"_s, u"rowMenuKey"_s))
{
    // The keys act where the list or one of its rows has the focus.
    m_removeChosen->setShortcut(QKeySequence::Delete);
    m_showDetail->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The menu key opens a row's menu by itself; Shift+F10 does too, for
    // keyboards without one.
    m_rowMenuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    // A shortcut with this context works only within a widget that holds the action, hence adding
    // each to the list.
    for (QAction* keyed : {m_removeChosen, m_showDetail, m_rowMenuKey}) {
        keyed->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_list->addAction(keyed);
    }

    connect(m_removeChosen, &QAction::triggered, this, [this] { removeWhatMayGo(m_list->jobIdsToActOn()); });
    connect(m_removeUnticked, &QAction::triggered, m_engine, &BurnInEngine::removeUnticked);
    connect(m_clearFinished, &QAction::triggered, this, [this] { m_engine->clearCompleted(true); });
    connect(m_removeAll, &QAction::triggered, this, &QueueActions::removeAll);
    connect(m_showDetail, &QAction::triggered, this, [this] {
        // The focused row is looked up at the moment of the key press; a negative one means no
        // row, and nothing happens.
        const int row = m_list->focusedRow();
        if (row >= 0)
            showDetail(row);
    });
    connect(m_rowMenuKey, &QAction::triggered, this, [this] {
        const int row = m_list->focusedRow();
        if (row >= 0)
            showRowMenu(row, m_list->menuPlace(row));
    });
    connect(m_list, &JobListView::rowMenuRequested, this, &QueueActions::showRowMenu);
    connect(m_list, &JobListView::rowDoubleClicked, this, &QueueActions::showDetail);

    // The keys' own actions follow at once what they would act on; the
    // others, which look at every job, once per turn of the event loop.
    connect(m_engine, &BurnInEngine::jobsChanged, this, &QueueActions::showKeyedStates);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QueueActions::showKeyedStates);
    connect(qApp, &QApplication::focusChanged, this, &QueueActions::showKeyedStates);
    connect(m_engine, &BurnInEngine::jobsChanged, this, &QueueActions::scheduleStates);
    showKeyedStates();
    showStates();
}

QAction* QueueActions::makeAction(const QString& text, const QString& objectName)
{
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    return action;
}

// One entry is null rather than an action, so a caller must test each before using it.
QList<QAction*> QueueActions::menuActions() const
{
    return {m_showDetail, nullptr, m_removeChosen, m_removeUnticked, m_clearFinished, m_removeAll};
}

void QueueActions::scheduleStates()
{
    // exchange() returns the old flag: the first change in a burst queues a call, and the others
    // return here. Ten changes before the event loop turns cost one pass over the jobs.
    if (std::exchange(m_statesPending, true))
        return;
    QMetaObject::invokeMethod(this, &QueueActions::showStates, Qt::QueuedConnection);
}

void QueueActions::showStates()
{
    // Cleared so that the next change can queue a call again; left set, the states would never be
    // refreshed after the first time.
    m_statesPending = false;
    const QList<ProxyJob>& jobs = m_engine->jobs();
    m_removeUnticked->setEnabled(
        std::any_of(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isWaiting() && !job.isSelected; }));
    m_clearFinished->setEnabled(
        std::any_of(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isFinished(); }));
    m_removeAll->setEnabled(std::any_of(jobs.cbegin(), jobs.cend(), &BurnInEngine::isRemovable));
}

void QueueActions::showKeyedStates()
{
    // Also for rows at work only: Delete then says why they stay.
    m_removeChosen->setEnabled(!m_list->jobIdsToActOn().isEmpty());
    m_showDetail->setEnabled(m_list->focusedRow() >= 0);
}

// Ids whose job has left the queue are not counted.
int QueueActions::removableCount(const QList<QUuid>& ids) const
{
    return static_cast<int>(std::count_if(ids.cbegin(), ids.cend(), [this](const QUuid& id) {
        const std::optional<ProxyJob> job = m_engine->job(id);
        return job && BurnInEngine::isRemovable(*job);
    }));
}

// Without a run the queue is emptied at once; during one, the user is asked first. The question is
// opened without blocking, so removal happens only in the button's own connection.
void QueueActions::removeAll()
{
    if (!m_engine->isRunning()) {
        m_engine->removeAll();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, u"Remove All Files?"_s,
                                u"A run is going. The files being made now finish and stay in the list; "
                                u"every other file is removed from the queue and from the run."_s,
                                QMessageBox::Cancel, m_list->window());
    box->setObjectName(u"removeAllQuestion"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* remove = box->addButton(u"Remove All"_s, QMessageBox::DestructiveRole);
    remove->setObjectName(u"confirmRemoveAll"_s);
    // Enter therefore cancels, and removing takes a deliberate choice.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(remove, &QPushButton::clicked, m_engine, &BurnInEngine::removeAll);
    box->open();
}

// Names of jobs that may not go are gathered before the removal, then reported after it. Ids no
// longer in the queue add no name, and with nothing held back no signal is sent.
void QueueActions::removeWhatMayGo(const QList<QUuid>& ids)
{
    QStringList atWork;
    for (const QUuid& id : ids) {
        const std::optional<ProxyJob> job = m_engine->job(id);
        if (job && !BurnInEngine::isRemovable(*job))
            atWork.append(job->sourceName());
    }
    m_engine->removeJobs(ids);
    if (!atWork.isEmpty())
        emit keptAtWork(atWork);
}

// A row within the selection stands for the whole selection, any other row for itself alone. With
// A and B selected, the menu on B removes both, while the menu on C removes just C. The row must
// be a valid index.
QList<QUuid> QueueActions::removalFor(int row) const
{
    const QList<QUuid> chosen = m_list->selectedJobIds();
    const QUuid id = m_engine->jobs().at(row).id;
    return chosen.contains(id) ? chosen : QList<QUuid>{id};
}

QMenu* QueueActions::showRowMenu(int row, const QPoint& globalPos)
{
    // A copy, as the queue can change while the menu is open. For the same reason the entries
    // below capture the path or the id, never the row number.
    const ProxyJob job = m_engine->jobs().at(row);
    auto* menu = new QMenu(m_list);
    menu->setObjectName(u"jobRowMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);

    const QString proxy = job.proxyPath.value_or(QString());
    // The desktop answers later: by then the window may be gone.
    const auto nothingOpened = [actions = QPointer<QueueActions>(this), proxy] {
        if (actions)
            emit actions->nothingOpened(proxy);
    };
    QAction* show = menu->addAction(u"Show in &Folder"_s, this, [proxy, nothingOpened] {
        FolderRevealer::showFile(QUrl::fromLocalFile(proxy), nothingOpened);
    });
    QAction* open = menu->addAction(u"&Open Proxy"_s, this, [proxy, nothingOpened] {
        FolderOpener::open(QUrl::fromLocalFile(proxy), nothingOpened);
    });
    // Without a proxy path there is nothing to show or open.
    show->setEnabled(!proxy.isEmpty());
    open->setEnabled(!proxy.isEmpty());
    QAction* detail = menu->addAction(u"Show &Detail\u2026"_s, this, [this, id = job.id] {
        // The job may have moved or gone since the menu opened, so its row is looked up again; a
        // negative index means it is gone.
        const qsizetype index = m_engine->indexOf(id);
        if (index >= 0)
            showDetail(static_cast<int>(index));
    });
    detail->setShortcut(m_showDetail->shortcut());
    menu->addSeparator();
    QAction* retry = menu->addAction(u"Re&try"_s, this, [this, id = job.id] { m_engine->retry(id); });
    retry->setEnabled(job.status.isFailed());
    QAction* makeAgain = menu->addAction(u"Make &Again"_s, this, [this, id = job.id] { m_engine->makeAgain(id); });
    // Needs both a recorded difference and a job that is done or skipped, so it is off while such
    // a job waits or is being made.
    makeAgain->setEnabled(job.madeDifferently.has_value() && job.status.isDoneOrSkipped());
    const QList<QUuid> removal = removalFor(row);
    // The label counts only what can go, though every chosen id is passed on. Of three chosen with
    // one at work, it reads "Remove 2 Files", and the third is reported as kept. With one or none
    // removable, it names no number.
    const int removable = removableCount(removal);
    QAction* remove = menu->addAction(removeText(removable), this, [this, removal] { removeWhatMayGo(removal); });
    remove->setEnabled(removable > 0);
    show->setObjectName(u"showInFolder"_s);
    open->setObjectName(u"openProxy"_s);
    detail->setObjectName(u"showDetail"_s);
    retry->setObjectName(u"retry"_s);
    makeAgain->setObjectName(u"makeAgain"_s);
    remove->setObjectName(u"remove"_s);
    // popup() returns at once and the menu deletes itself on closing, so the returned pointer must
    // not be used after that.
    menu->popup(globalPos);
    return menu;
}

// The row must be valid; the key and the menu entry rule out a negative one before calling.
void QueueActions::showDetail(int row)
{
    const ProxyJob& job = m_engine->jobs().at(row);
    auto* dialog = new JobDetailDialog(job, m_engine->outputFolderFor(job.sourcePath), m_list);
    dialog->show();
}
