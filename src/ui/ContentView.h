#pragma once

#include <QWidget>

class BurnInEngine;
class BurnInHelpPopover;
class ControlBar;
class DropZone;
class HeaderView;
class HelpState;
class JobListHeader;
class JobListModel;
class JobListView;
class QVariantAnimation;
class SummaryBar;

// The main window's content: the header; the drop zone while the queue is
// empty, otherwise the job list with its control bar and the summary bar.
// It shows the engine it is handed (which outlives it), redraws from every
// change the engine publishes, and takes dropped files and folders anywhere on
// it.
class ContentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int includeColumnWidth = 20;
    static constexpr int burnInColumnWidth = 58;

    ContentView(BurnInEngine* engine, HelpState* helpState, QWidget* parent = nullptr);

    BurnInEngine* engine() const { return m_engine; }
    HelpState* helpState() const { return m_helpState; }
    // A drag carrying files is over the window.
    bool isTargeted() const { return m_isTargeted; }

    bool showAdvancedOptions() const { return m_showAdvancedOptions; }
    void setShowAdvancedOptions(bool show);
    bool showBurnInHelp() const { return m_showBurnInHelp; }
    void setShowBurnInHelp(bool show);

    QSize sizeHint() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeJobList();
    void connectControls();
    // Redraws once per turn of the event loop, however many changes came in.
    void scheduleRefresh();
    void refresh();
    void setTargeted(bool targeted);
    void revealOutputDir();

    BurnInEngine* m_engine;
    HelpState* m_helpState;
    bool m_isTargeted = false;
    bool m_showAdvancedOptions = false;
    bool m_showBurnInHelp = false;
    bool m_refreshPending = false;

    HeaderView* m_header;
    DropZone* m_dropZone;
    QWidget* m_jobList;
    JobListHeader* m_listHeader;
    JobListModel* m_model;
    JobListView* m_listView;
    ControlBar* m_controlBar;
    SummaryBar* m_summaryBar;
    BurnInHelpPopover* m_burnInHelp;
    // Slides the burn-in column in and out.
    QVariantAnimation* m_burnInColumn;
};
