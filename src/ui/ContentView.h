#pragma once

#include "engine/ProxyJob.h"
#include "engine/QueueKeeper.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <optional>

class BurnInEngine;
class BurnInHelpPopover;
class ControlBar;
class DropZone;
struct EnqueueOutcome;
class HeaderView;
class RunController;
class HelpState;
class JobListHeader;
class JobListModel;
class JobListView;
class LastProxy;
class NoticeBanner;
class QAction;
class QMenu;
class QueueActions;
class QVariantAnimation;
class RunBar;
class SearchNotice;
class SearchQueue;
class SummaryBar;

// The main window's content: the header; the drop zone while the queue is
// empty, otherwise the job list with its control bar and the summary bar.
// It shows the engine it is handed and starts that engine's runs through the
// runner it is handed (both outlive it), redraws from every change the engine
// publishes, and takes dropped files and folders anywhere on it.
class OutputFolderChoice;

class ContentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int includeColumnWidth = 20;
    static constexpr int burnInColumnWidth = 58;

    ContentView(BurnInEngine* engine, RunController* runner, HelpState* helpState, QWidget* parent = nullptr);

    BurnInEngine* engine() const { return m_engine; }
    RunController* runner() const { return m_runner; }
    HelpState* helpState() const { return m_helpState; }
    // A drag carrying files is over the window.
    bool isTargeted() const { return m_isTargeted; }

    bool showAdvancedOptions() const { return m_showAdvancedOptions; }
    void setShowAdvancedOptions(bool show);
    bool showBurnInHelp() const { return m_showBurnInHelp; }
    void setShowBurnInHelp(bool show);

    // Searches the items, as a drop does, away from the main thread and after
    // the drops still being searched, while a notice says so and offers to
    // cancel; then hands each item's finds to the engine by a call of its
    // own and says what was left out, if anything.
    void addItems(const QList<QUrl>& urls);
    // Adds the jobs kept from the last launch again, as a drop of their files
    // would, with the choices kept for them, and says how many came back.
    void restoreQueue(const QList<KeptJob>& kept);
    bool isSearching() const;
    SearchNotice* searchNotice() const { return m_searchNotice; }
    // Says briefly, at the bottom of the window, what just happened.
    void showNotice(const QString& text, std::chrono::milliseconds duration = std::chrono::seconds(5));
    NoticeBanner* notice() const { return m_notice; }
    OutputFolderChoice* outputFolderChoice() const { return m_outputFolderChoice; }
    // Asks the desktop's folder dialog where the proxies go.
    void chooseOutputFolder();
    // The output folder choices, for the File menu.
    void fillOutputFolderMenu(QMenu* menu);

    // "Add Files…" (Ctrl+O) and "Add Folder…" (Ctrl+Shift+O): the desktop's
    // file dialog, whose choice goes through addItems like a drop.
    QAction* addFilesAction() const { return m_addFiles; }
    QAction* addFolderAction() const { return m_addFolder; }
    // Removing rows and each row's menu and detail window.
    QueueActions* queueActions() const { return m_queueActions; }

    QSize sizeHint() const override;

    // What "Show in Folder" opens: the folder the last finished proxy went
    // to, or before any is finished, the first folder the run exports to.
    std::optional<QString> revealFolder() const;
    // Opens revealFolder() in the file manager, with the last finished proxy
    // selected in it; where nothing opens it, says where it is in a notice.
    void revealOutputDir();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeJobList();
    void makeAddActions();
    void connectControls();
    // Return and Enter: the focused button when a button has the focus,
    // otherwise "Go" while it is shown.
    void pressFocusedButtonOrGo();
    // "Clear Completed", after which the focus goes where the next step is:
    // "Go", or else the first waiting row, never the button that follows in
    // Tab order.
    void clearCompleted();
    // Says in a notice, which screen readers speak, how the run ended.
    void announceRunEnd(bool stopped);
    // Gives "Go" the focus once the next redraw shows it.
    void focusGoWhenShown();
    // Redraws once per turn of the event loop, however many changes came in.
    void scheduleRefresh();
    void refresh();
    void setTargeted(bool targeted);
    // A run starts: from when its rate is measured.
    void runStarted();
    std::optional<QString> runTimeLeft(const QList<ProxyJob>& jobs) const;
    // Where the next run exports, when a choice made during this run differs
    // from the folder this run goes on exporting to.
    std::optional<QString> nextRunFolder() const;
    // A choice made during a run: says that the run keeps its folder.
    void sayWhenTheChoiceWaitsForTheNextRun();
    // The first job being encoded, or -1.
    static int firstEncodingRow(const QList<ProxyJob>& jobs);
    // The desktop's file dialog, for files (mode ExistingFiles) or a folder.
    void chooseItems(QFileDialog::FileMode mode);
    // What a drop, or the offer of its sub-folders' files, added.
    void showOutcome(const EnqueueOutcome& outcome);

    BurnInEngine* m_engine;
    RunController* m_runner;
    HelpState* m_helpState;
    bool m_isTargeted = false;
    bool m_showAdvancedOptions = false;
    bool m_showBurnInHelp = false;
    bool m_refreshPending = false;
    bool m_runWasStopped = false;
    bool m_focusGo = false;
    QElapsedTimer m_runClock;

    HeaderView* m_header;
    DropZone* m_dropZone;
    QWidget* m_jobList;
    JobListHeader* m_listHeader;
    JobListModel* m_model;
    JobListView* m_listView;
    ControlBar* m_controlBar;
    RunBar* m_runBar;
    SummaryBar* m_summaryBar;
    OutputFolderChoice* m_outputFolderChoice;
    BurnInHelpPopover* m_burnInHelp;
    NoticeBanner* m_notice;
    SearchQueue* m_searches;
    SearchNotice* m_searchNotice;
    LastProxy* m_lastProxy;
    QAction* m_addFiles;
    QAction* m_addFolder;
    QueueActions* m_queueActions;
    // Slides the burn-in column in and out.
    QVariantAnimation* m_burnInColumn;
};
