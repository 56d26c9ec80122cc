/*
 * Joins the engine's state to the widgets of the main window. Changes in the engine lead to
 * scheduleRefresh(), and the queued refresh() then reads the engine afresh and sets what is
 * visible, the texts and the minimum height. Drops and the file dialog both end in addItems(),
 * which hands the URLs to the search queue and reports the outcome as a notice. Clicks on "Go" and
 * "Stop" are passed to the run controller; the bars change over later, when the engine reports
 * that the run began or ended. The constructor has to build the widgets before connectControls()
 * and the first refresh(), which use them unchecked.
 */
#include "ui/ContentView.h"

#include "engine/BurnInEngine.h"
#include "engine/RunController.h"
#include "engine/SearchQueue.h"
#include "platform/FolderRevealer.h"
#include "ui/BurnInHelpPopover.h"
#include "ui/ColorRoles.h"
#include "ui/ControlBar.h"
#include "ui/DropZone.h"
#include "ui/EnqueueNotice.h"
#include "ui/ExportFolders.h"
#include "ui/HeaderView.h"
#include "ui/JobListHeader.h"
#include "ui/JobListModel.h"
#include "ui/JobListView.h"
#include "ui/JobRowDelegate.h"
#include "ui/JobRowText.h"
#include "ui/LastProxy.h"
#include "ui/NestedVideosOffer.h"
#include "ui/NoticeBanner.h"
#include "ui/OutputFolderChoice.h"
#include "ui/PlainButton.h"
#include "ui/QueueActions.h"
#include "ui/QueueValues.h"
#include "ui/RunBar.h"
#include "ui/RunEstimate.h"
#include "ui/SearchNotice.h"
#include "ui/SummaryBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const qreal frameWidth = 3.0;
// The radius of the frame's outer edge, not of the line the pen follows; see paintEvent().
const qreal frameRadius = 12.0;

// URLs that are not local files are left out and the order is kept. A drag of one file and one web
// link is therefore taken for the file alone, while a drag of links alone gives an empty list and
// is refused.
QList<QUrl> localFileUrls(const QMimeData* mimeData)
{
    QList<QUrl> urls;
    if (!mimeData->hasUrls())
        return urls;
    for (const QUrl& url : mimeData->urls()) {
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

// Files are only ever read: a drop is taken as a copy (or a link), never as a
// move, which would let the drag's source remove the originals.
std::optional<Qt::DropAction> nonDestructiveAction(const QDropEvent* event)
{
    // Copy is tried before link. A source that offers copy and move gets copy; one that offers
    // nothing but move gets nullopt, and the drag is refused.
    if (event->possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event->possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return std::nullopt;
}

bool isAcceptable(const QDropEvent* event)
{
    return !localFileUrls(event->mimeData()).isEmpty() && nonDestructiveAction(event).has_value();
}

// Call it after isAcceptable() has said yes: the action is dereferenced without a check.
// acceptProposedAction() would not do here, since it takes the action the source proposes, which
// can be a move.
void acceptAsCopy(QDropEvent* event)
{
    event->setDropAction(*nonDestructiveAction(event));
    event->accept();
}

} // namespace

// The engine, runner and help state are kept as plain pointers and not owned; what is created here
// gets the view as its parent. The list block, its bars, the summary bar and the folder choice are
// set in the body, so their pointers hold nothing usable before that.
ContentView::ContentView(BurnInEngine* engine, RunController* runner, HelpState* helpState, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_runner(runner)
    , m_helpState(helpState)
    , m_header(new HeaderView(m_engine, helpState, this))
    , m_dropZone(new DropZone(this))
    , m_model(new JobListModel(m_engine, this))
    , m_burnInHelp(new BurnInHelpPopover(this))
    , m_notice(new NoticeBanner(this))
    , m_searches(new SearchQueue(m_engine, this))
    , m_searchNotice(new SearchNotice(this))
    , m_lastProxy(new LastProxy(m_engine, this))
    , m_addFiles(new QAction(QStringLiteral("&Add Files\u2026"), this))
    , m_addFolder(new QAction(QStringLiteral("Add &Folder\u2026"), this))
    , m_burnInColumn(new QVariantAnimation(this))
{
    setAcceptDrops(true);
    setMinimumSize(480, 360);
    // The view itself holds the focus at first, and again after a click on
    // its background: no button is focused then, so Return presses "Go".
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    m_dropZone->setObjectName(QStringLiteral("dropZone"));
    makeAddActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // The drop zone and the job list have the same stretch. refresh() shows one of them at a time,
    // and that one takes the spare height.
    layout->addWidget(m_dropZone, 1);
    m_jobList = makeJobList();
    layout->addWidget(m_jobList, 1);
    m_summaryBar = new SummaryBar(m_addFiles, m_addFolder, this);
    m_summaryBar->setObjectName(QStringLiteral("summaryBar"));
    m_outputFolderChoice = new OutputFolderChoice(m_engine, this);
    m_summaryBar->addToExportRow(m_outputFolderChoice);
    layout->addWidget(m_summaryBar);
    // "Exporting to:" and the count stay readable under a notice.
    m_notice->keepAbove(m_summaryBar);
    m_searchNotice->keepAbove({m_notice, m_summaryBar});

    m_burnInColumn->setDuration(150);
    m_burnInColumn->setEasingCurve(QEasingCurve::InOutQuad);
    // Both ends are 0, the hidden column, so that currentValue() is already a number when
    // setShowAdvancedOptions() first starts from it.
    m_burnInColumn->setStartValue(0.0);
    m_burnInColumn->setEndValue(0.0);

    connectControls();
    // Called directly, so that the right parts are shown from the start; later changes go through
    // scheduleRefresh().
    refresh();
}

// Besides returning the block for the constructor's layout, sets m_listHeader, m_listView,
// m_controlBar, m_runBar and m_queueActions. It needs m_engine and m_model to be set.
QWidget* ContentView::makeJobList()
{
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("jobList"));
    m_listHeader = new JobListHeader(block);
    m_listHeader->setObjectName(QStringLiteral("jobListHeader"));
    m_listView = new JobListView(m_model, new JobRowDelegate(m_engine, this), block);
    m_listView->setObjectName(QStringLiteral("jobListView"));
    m_listView->setAccessibleName(QStringLiteral("Queue"));
    m_listView->setTabPredecessor(m_listHeader->advancedToggle());
    m_controlBar = new ControlBar(block);
    m_controlBar->setObjectName(QStringLiteral("controlBar"));
    m_runBar = new RunBar(block);
    m_runBar->setObjectName(QStringLiteral("runBar"));
    m_queueActions = new QueueActions(m_engine, m_listView, this);
    connect(m_queueActions, &QueueActions::nothingOpened, this, [this](const QString& path) {
        // Twenty seconds instead of the default five, because a whole path has to be read.
        showNotice(QStringLiteral("Nothing could open it. The proxy is ") + path, std::chrono::seconds(20));
    });
    connect(m_queueActions, &QueueActions::keptAtWork, this, [this](const QStringList& names) {
        // A single file is named, several are counted: three names give "3 files stayed: …".
        const QString which = names.size() == 1 ? names.first() : QStringLiteral("%1 files").arg(names.size());
        showNotice(QStringLiteral("%1 stayed: files being made are not removed; Stop ends the run.").arg(which));
    });

    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(6, 0, 6, 0);
    listRow->addWidget(m_listView);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_listHeader);
    layout->addLayout(listRow, 1);
    // The control bar and the run bar share this place: refresh() shows the one or the other,
    // depending on whether a run is on.
    layout->addWidget(m_controlBar);
    layout->addWidget(m_runBar);
    return block;
}

void ContentView::makeAddActions()
{
    m_addFiles->setObjectName(QStringLiteral("addFilesAction"));
    m_addFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_addFolder->setObjectName(QStringLiteral("addFolderAction"));
    m_addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Held by the view too, so the keys work wherever the view is shown.
    addAction(m_addFiles);
    addAction(m_addFolder);
    // ExistingFiles lets several files be picked at once.
    connect(m_addFiles, &QAction::triggered, this, [this] { chooseItems(QFileDialog::ExistingFiles); });
    connect(m_addFolder, &QAction::triggered, this, [this] { chooseItems(QFileDialog::Directory); });

    // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut of its own.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &ContentView::pressFocusedButtonOrGo);
    }
}

// The window-wide shortcut takes the key before the focused widget would get it, so a focused
// button has to be pressed from here.
void ContentView::pressFocusedButtonOrGo()
{
    // Check boxes and the quality segments are not buttons one presses.
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // focusWidget() is the whole application's, hence the test that the button lies inside this
    // view. With a checkable button focused, the key goes on to "Go".
    if (focused && isAncestorOf(focused) && !focused->isCheckable()) {
        focused->animateClick();
        return;
    }
    QPushButton* go = m_controlBar->goButton();
    // isVisibleTo() also counts hidden parents up to the view. During a run the control bar is
    // hidden, so Return starts nothing.
    if (go->isVisibleTo(this) && go->isEnabled())
        go->animateClick();
}

void ContentView::connectControls()
{
    connect(m_engine, &BurnInEngine::jobsChanged, this, &ContentView::scheduleRefresh);
    connect(m_engine, &BurnInEngine::outputFolderChanged, this, &ContentView::scheduleRefresh);
    connect(m_engine, &BurnInEngine::outputFolderChanged, this, &ContentView::sayWhenTheChoiceWaitsForTheNextRun);
    connect(m_engine, &BurnInEngine::isRunningChanged, this, &ContentView::scheduleRefresh);
    // A longer description takes more of the window's height.
    connect(m_engine, &BurnInEngine::qualityPresetChanged, this, &ContentView::scheduleRefresh);

    connect(m_dropZone, &DropZone::addFilesClicked, m_addFiles, &QAction::trigger);
    connect(m_dropZone, &DropZone::addFolderClicked, m_addFolder, &QAction::trigger);
    // Worked out from the jobs at the moment of the click, not from the button's label: when all
    // queued jobs are ticked they are unticked, otherwise all are ticked.
    connect(m_controlBar, &ControlBar::selectionToggleClicked, this,
            [this] { m_engine->setAllSelected(!QueueValues::allQueuedSelected(m_engine->jobs())); });
    connect(m_controlBar, &ControlBar::clearCompletedClicked, this, &ContentView::clearCompleted);
    // "Go" and "Stop" go with their bars: the focus waits on the view, where
    // Return presses no other button, for the run to end.
    connect(m_controlBar, &ControlBar::goClicked, this, [this] {
        setFocus();
        m_runner->start();
    });
    connect(m_runBar, &RunBar::stopClicked, this, [this] {
        setFocus();
        m_runner->stop();
    });
    // The click handlers above left the focus on the view. If it is still there when the run ends,
    // "Go" gets it; if the user has moved to another widget meanwhile, it stays with that widget.
    connect(m_engine, &BurnInEngine::isRunningChanged, m_runBar, [this](bool running) {
        if (running)
            runStarted();
        else if (hasFocus())
            focusGoWhenShown();
    });
    connect(m_runner, &RunController::runFinished, this, [this](bool stopped) {
        // Kept for refresh(), which runs later and builds the count text again each time; the
        // notice below gets the value directly.
        m_runWasStopped = stopped;
        scheduleRefresh();
        announceRunEnd(stopped);
    });
    connect(m_summaryBar, &SummaryBar::revealClicked, this, &ContentView::revealOutputDir);
    connect(m_searches, &SearchQueue::currentChanged, this,
            [this] { m_searchNotice->showItems(m_searches->currentItems()); });
    connect(m_searchNotice, &SearchNotice::cancelRequested, m_searches, &SearchQueue::cancel);

    connect(m_listHeader, &JobListHeader::advancedToggleClicked, this,
            [this] { setShowAdvancedOptions(!m_showAdvancedOptions); });
    connect(m_listHeader, &JobListHeader::burnInHeaderClicked, this, [this] { setShowBurnInHelp(true); });
    connect(m_burnInHelp, &BurnInHelpPopover::closed, this, [this] { setShowBurnInHelp(false); });
    connect(m_burnInColumn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The header and the list get the same rounded number, so their columns stay aligned
        // through the slide: at 0.25 the width is 14.5, rounded to 15, and at 1.0 it is the full
        // 58.
        const int width = qRound(value.toDouble() * burnInColumnWidth);
        m_listHeader->setBurnInColumnWidth(width);
        m_listView->setBurnInColumnWidth(width);
    });
}

void ContentView::clearCompleted()
{
    // Taken off the button first, because the next refresh() hides "Clear Completed" when no
    // completed job is left.
    setFocus();
    m_engine->clearCompleted();
    // What is left waits: "Go" runs it, or else a waiting row is ticked.
    if (m_engine->hasSelectedQueuedJobs()) {
        focusGoWhenShown();
        return;
    }
    // Read after the clearing, so that the row found below counts what is left.
    const QList<ProxyJob>& jobs = m_engine->jobs();
    const auto waiting = std::find_if(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isWaiting(); });
    // With failed, failed, waiting the row is 2. When nothing waits, the first row is asked for.
    m_listView->focusRow(waiting == jobs.cend() ? 0 : static_cast<int>(waiting - jobs.cbegin()));
}

// Summarises the jobs itself, as the refresh that updates the summary bar is still queued. A
// stopped run shows the count text alone, any other gets "Run ended: " before it.
void ContentView::announceRunEnd(bool stopped)
{
    const QList<ProxyJob>& jobs = m_engine->jobs();
    const QString count = QueueValues::countText(QueueValues::summarize(jobs), jobs.size(), stopped);
    showNotice(stopped ? count : QStringLiteral("Run ended: ") + count);
}

// "Go" may still be hidden at this point, so the wish is noted and refresh() carries it out after
// it has updated the bars.
void ContentView::focusGoWhenShown()
{
    m_focusGo = true;
    scheduleRefresh();
}

void ContentView::setShowAdvancedOptions(bool show)
{
    if (show == m_showAdvancedOptions)
        return;
    m_showAdvancedOptions = show;
    m_listHeader->setAdvancedOptionsShown(show);
    // The help hangs below the burn-in header, so it closes along with the column.
    if (!show)
        setShowBurnInHelp(false);
    m_burnInColumn->stop();
    // A slide turned round midway goes on from where it is: hidden again at 0.6, the column runs
    // from 0.6 to 0 rather than jumping to full width first.
    m_burnInColumn->setStartValue(m_burnInColumn->currentValue());
    m_burnInColumn->setEndValue(show ? 1.0 : 0.0);
    m_burnInColumn->start();
}

// The flag is set before the popover is shown or hidden. Its closed() signal leads back here with
// false, and the early return ends that round when the flag is already false.
void ContentView::setShowBurnInHelp(bool show)
{
    if (show == m_showBurnInHelp)
        return;
    m_showBurnInHelp = show;
    if (show)
        m_burnInHelp->showBelow(m_listHeader->burnInHeader());
    else
        m_burnInHelp->hide();
}

// The minimum width of 480, with 100 pixels more than the least height of 360.
QSize ContentView::sizeHint() const
{
    return QSize(480, 460);
}

// The first change queues the call and sets the flag; further ones find it set and return, so ten
// changes in a row cost one refresh. Qt drops the queued call if the view is deleted first.
void ContentView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &ContentView::refresh, Qt::QueuedConnection);
}

void ContentView::refresh()
{
    // Cleared before anything else, so that a change announced while the code below runs queues
    // another refresh instead of being lost.
    m_refreshPending = false;
    const QList<ProxyJob>& jobs = m_engine->jobs();
    const bool isEmpty = jobs.isEmpty();
    m_dropZone->setVisible(isEmpty);
    m_jobList->setVisible(!isEmpty);
    m_summaryBar->setVisible(!isEmpty);
    // The notice keeps above the summary bar, which may just have appeared or gone.
    if (m_notice->isVisible())
        m_notice->place();

    const QueueValues::Summary summary = QueueValues::summarize(jobs);
    const bool hasQueuedJobs = m_engine->hasQueuedJobs();
    // An emptied queue forgets the stopped run; files added afterwards are not counted as left
    // over from it.
    if (isEmpty)
        m_runWasStopped = false;
    // The row is -1 while the engine runs but no job is in the encoding state, so keepInView() has
    // to cope with that.
    if (m_engine->isRunning())
        m_listView->keepInView(firstEncodingRow(jobs));
    m_listHeader->setVisible(hasQueuedJobs);
    m_controlBar->setVisible(!m_engine->isRunning());
    m_runBar->setVisible(m_engine->isRunning());
    m_controlBar->showState(hasQueuedJobs, summary.allQueuedSelected, summary.hasCompletedJobs,
                            m_engine->hasSelectedQueuedJobs());
    // However tall the header's description, one row of the list stays in view.
    layout()->activate();
    // activate() has made the layout take in the visibility changes above, so this is the height
    // of the parts now shown. A layout that needs 410 gives 410, one that needs 300 gives 360.
    setMinimumHeight(std::max(360, layout()->minimumSize().height()));
    // The folders listed are those of the folder in use; a newer choice is passed separately, as
    // the last value.
    m_summaryBar->showValues({summary.overallProgress,
                              QueueValues::countText(summary, jobs.size(), m_runWasStopped),
                              runTimeLeft(jobs),
                              ExportFolders::of(jobs, m_engine->jobsInRun(), m_engine->outputFolderInUse()),
                              nextRunFolder()});
    QPushButton* go = m_controlBar->goButton();
    // The wish is used up here even if "Go" stays hidden, so that a much later refresh cannot pull
    // the focus away. It comes after showState(), which decides whether "Go" is visible.
    if (std::exchange(m_focusGo, false) && go->isVisibleTo(this))
        go->setFocus(Qt::OtherFocusReason);
}

// Two kinds of "none" meet here. An empty result means the next run's folder is the same as the
// one in use; an unset output folder that differs from it is a real choice, and gives "beside each
// source".
std::optional<QString> ContentView::nextRunFolder() const
{
    if (m_engine->outputFolderInUse() == m_engine->outputFolder())
        return std::nullopt;
    return m_engine->outputFolder().value_or(QStringLiteral("beside each source"));
}

void ContentView::sayWhenTheChoiceWaitsForTheNextRun()
{
    // Choosing the folder in use again gives nothing here, and no notice.
    const std::optional<QString> next = nextRunFolder();
    if (!next)
        return;
    const QStringList folders =
        ExportFolders::of(m_engine->jobs(), m_engine->jobsInRun(), m_engine->outputFolderInUse());
    // Both texts go into one arg() call, which fills the two places in a single pass. With chained
    // calls, a folder name containing "%2" would itself be replaced.
    showNotice(QStringLiteral("This run goes on exporting to %1. The new choice (%2) applies from the next run.")
                   .arg(ExportFolders::lineText(folders), *next),
               std::chrono::seconds(10));
}

// Goes from the top, so with several jobs encoding the uppermost one counts.
int ContentView::firstEncodingRow(const QList<ProxyJob>& jobs)
{
    for (qsizetype row = 0; row < jobs.size(); ++row) {
        if (jobs[row].status.state() == JobStatus::State::encoding)
            return static_cast<int>(row);
    }
    return -1;
}

// Runs directly on the engine's signal, before the queued refresh() shows the run bar, so the bar
// is reset by the time it appears.
void ContentView::runStarted()
{
    m_runBar->reset();
    m_runWasStopped = false;
    m_runClock.start();
    m_listView->followRun();
}

std::optional<QString> ContentView::runTimeLeft(const QList<ProxyJob>& jobs) const
{
    // The clock is invalid until the first run and keeps going after a run has ended, so both
    // tests are needed.
    if (!m_engine->isRunning() || !m_runClock.isValid())
        return std::nullopt;
    // The elapsed milliseconds become seconds: 90500 gives 90.5.
    const std::optional<double> seconds =
        RunEstimate::secondsLeft(RunEstimate::workOf(jobs, m_engine->jobsInRun()), m_runClock.elapsed() / 1000.0);
    if (!seconds)
        return std::nullopt;
    const QString text = JobRowText::formatETA(*seconds);
    // An empty text counts as no estimate, so the summary bar has one case to handle instead of
    // two.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> ContentView::revealFolder() const
{
    // The finished proxy's own folder comes first: /out/a.mov gives /out, even if another output
    // folder has been chosen since.
    if (const std::optional<QString> proxy = m_lastProxy->path())
        return QFileInfo(*proxy).path();
    const QStringList folders =
        ExportFolders::of(m_engine->jobs(), m_engine->jobsInRun(), m_engine->outputFolderInUse());
    if (folders.isEmpty())
        return std::nullopt;
    return folders.first();
}

void ContentView::revealOutputDir()
{
    // With no finished proxy and no export folder there is nothing to open, and the click does
    // nothing.
    const std::optional<QString> folder = revealFolder();
    if (!folder)
        return;
    // Long enough to read the path, or select and copy it.
    const auto nothingOpened = [view = QPointer<ContentView>(this), path = *folder] {
        // The QPointer is null if the view was deleted before this callback runs; the path is a
        // copy, so it does not depend on the view either.
        if (view)
            view->showNotice(QStringLiteral("No file manager could be opened. The output folder is ") + path,
                             std::chrono::seconds(20));
    };
    // The last proxy is shown selected in its folder; before any, the folder itself.
    if (const std::optional<QString> proxy = m_lastProxy->path())
        FolderRevealer::showFile(QUrl::fromLocalFile(*proxy), nothingOpened);
    else
        FolderRevealer::showFolder(QUrl::fromLocalFile(*folder), nothingOpened);
}

// Repaints when the state changes, not at each call; paintEvent() then draws the frame or leaves
// it out.
void ContentView::setTargeted(bool targeted)
{
    if (targeted == m_isTargeted)
        return;
    m_isTargeted = targeted;
    update();
}

void ContentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isAcceptable(event)) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    setTargeted(true);
}

void ContentView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isAcceptable(event)) {
        event->ignore();
        return;
    }
    // Each move event brings its own drop action, so copy or link has to be set again, not just on
    // entering.
    acceptAsCopy(event);
}

void ContentView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    event->accept();
}

void ContentView::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the frame is taken away here, also when the drop is
    // refused.
    setTargeted(false);
    if (!isAcceptable(event)) {
        event->ignore();
        return;
    }
    addItems(localFileUrls(event->mimeData()));
    acceptAsCopy(event);
}

void ContentView::addItems(const QList<QUrl>& urls)
{
    // The queue goes with the view, so its calls never outlive it.
    m_searches->search(urls, SourceSearch::Depth::ownFiles, [this](const EnqueueOutcome& outcome) {
        showOutcome(outcome);
        // Files added through the offer are reported by showOutcome() alone, so accepting it does
        // not lead to another offer.
        NestedVideosOffer::show(this, m_searches, outcome, [this](const EnqueueOutcome& added) { showOutcome(added); });
    });
}

void ContentView::restoreQueue(const QList<KeptJob>& kept)
{
    if (kept.isEmpty())
        return;
    QList<QUrl> files;
    for (const KeptJob& job : kept)
        files.append(QUrl::fromLocalFile(job.sourcePath));
    // The kept choices can be applied only once the search has put the jobs back into the engine.
    // The list is captured by value, since the caller's may be gone by then. Nested videos are not
    // offered here.
    m_searches->search(files, SourceSearch::Depth::ownFiles, [this, kept](const EnqueueOutcome& outcome) {
        QueueKeeper::applyChoices(*m_engine, kept);
        if (const std::optional<QString> text = EnqueueNotice::restoredText(outcome))
            showNotice(*text, std::chrono::seconds(10));
    });
}

bool ContentView::isSearching() const
{
    return m_searches->isSearching();
}

void ContentView::showOutcome(const EnqueueOutcome& outcome)
{
    // No text means there is nothing worth saying, and a notice already showing stays as it is.
    if (const std::optional<QString> text = EnqueueNotice::text(outcome))
        showNotice(*text);
}

void ContentView::chooseOutputFolder()
{
    m_outputFolderChoice->chooseFolder();
}

void ContentView::fillOutputFolderMenu(QMenu* menu)
{
    m_outputFolderChoice->fillMenu(menu);
}

void ContentView::showNotice(const QString& text, std::chrono::milliseconds duration)
{
    m_notice->showMessage(text, duration);
}

void ContentView::chooseItems(QFileDialog::FileMode mode)
{
    const bool folder = mode == QFileDialog::Directory;
    auto* dialog = new QFileDialog(this, folder ? QStringLiteral("Add Folder") : QStringLiteral("Add Files"));
    // The dialog deletes itself after closing. That deletion is deferred, so it still exists when
    // accepted() is handled and its choice is read.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(mode);
    // Keeps the choice to local files, as localFileUrls() does for drops; addItems() does no
    // filtering itself.
    dialog->setSupportedSchemes({QStringLiteral("file")});
    // Where the footage is: the last queued file's folder, else home; never
    // the folder some other dialog of the program saw last.
    const QList<ProxyJob>& jobs = m_engine->jobs();
    dialog->setDirectory(jobs.isEmpty() ? QDir::homePath() : QFileInfo(jobs.last().sourcePath).path());
    if (folder) {
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Both cases: some desktops' dialogs match patterns case-sensitively.
        dialog->setNameFilters({QStringLiteral("Video files (*.mov *.MOV *.mxf *.MXF *.mp4 *.MP4)"),
                                QStringLiteral("All files (*)")});
    }
    // Read on acceptance: Qt's own dialog does not announce its choice as URLs.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { addItems(dialog->selectedUrls()); });
    // Returns at once and blocks just this window. The choice arrives through accepted(), so a
    // cancelled dialog adds nothing.
    dialog->open();
}

void ContentView::paintEvent(QPaintEvent*)
{
    if (!m_isTargeted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorRoles::color(ColorRole::accent, palette()), frameWidth));
    painter.setBrush(Qt::NoBrush);
    // The border lies inside the rounded rectangle's edge.
    const qreal inset = frameWidth / 2;
    // The pen is centred on its path. Moving the path in by 1.5 puts the outer edge of the 3-wide
    // line on the widget's edge, and the path's radius of 10.5 makes the outer one 12.
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), frameRadius - inset,
                            frameRadius - inset);
}

// The notice is in no layout, so it has to be placed again by hand whenever the view's size
// changes.
void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_notice->isVisible())
        m_notice->place();
}

void ContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Tinted texts carry colours worked out from the old palette; after a switch between light and
    // dark they need to be derived again.
    if (event->type() == QEvent::PaletteChange)
        ColorRoles::retint(this);
}
