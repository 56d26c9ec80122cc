/*
 * Sends a desktop notification when a run ends and takes it back when the next one starts. Engine
 * signals reset and set the flag that says whether this run made a proxy; the runner's runFinished
 * leads to notify(). The notification server answers later with an id, so each notice gets a
 * number of its own, and shown() uses it to tell whether the answer still concerns the standing
 * notice.
 */
#include "ui/RunEndNotice.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/JobStatus.h"
#include "engine/RunController.h"
#include "platform/DesktopNotifier.h"

#include <QWidget>

RunEndNotice::RunEndNotice(BurnInEngine* engine, RunController* runner, std::function<void()> showFolder,
                           QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_showFolder(std::move(showFolder))
{
    connect(engine, &BurnInEngine::isRunningChanged, this, [this](bool running) {
        if (running)
            runStarted();
    });
    // A skipped job's proxy was there before the run.
    connect(engine, &BurnInEngine::jobStatusChanged, this, [this](int, JobStatus::State, JobStatus::State to) {
        if (to == JobStatus::State::done)
            m_runMadeProxy = true;
    });
    connect(runner, &RunController::runFinished, this, &RunEndNotice::notify);
}

void RunEndNotice::setWindow(const QWidget* window)
{
    m_window = window;
}

void RunEndNotice::runStarted()
{
    // Its counts are out of date from now on; the run's end brings new ones.
    withdraw();
    m_runMadeProxy = false;
}

void RunEndNotice::notify(bool stopped)
{
    if (m_window && m_window->isActiveWindow())
        return;
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(m_engine->jobs());
    // An empty function goes along when the run made no proxy, so there is no folder action to
    // call.
    const std::function<void()> onClick = m_runMadeProxy ? m_showFolder : std::function<void()>();
    m_standing = ++m_sent;
    DesktopNotifier::notify(QStringLiteral("Frameloom"), CompletionNotice::runEndText(counts, stopped), onClick,
                            QStringLiteral("Show in Folder"),
                            [notice = QPointer<RunEndNotice>(this), sent = m_sent](uint id) {
                                // The answer may arrive after this object is gone; the QPointer is
                                // then null and the id is dropped.
                                if (notice)
                                    notice->shown(sent, id);
                            });
}

void RunEndNotice::shown(quint64 sent, uint id)
{
    // A notice withdrawn before the server answered goes as soon as its id is known.
    if (sent == m_standing)
        m_standingId = id;
    else
        DesktopNotifier::withdraw(id);
}

void RunEndNotice::withdraw()
{
    if (m_standingId)
        DesktopNotifier::withdraw(*m_standingId);
    // Numbers start at 1, so 0 matches no answer still on its way.
    m_standing = 0;
    m_standingId.reset();
}
