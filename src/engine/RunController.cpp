/*
 * Turns a start into one scheduler on one thread and brings the run's end back to the main thread.
 * startWithPreset joins the previous thread, marks the engine running and launches a new
 * RunScheduler. When execute returns, finishRun is posted to clear the running state and emit
 * runFinished; a run told to quit posts nothing.
 */
#include "engine/RunController.h"

#include "engine/BurnInEngine.h"
#include "engine/EncodeSlots.h"
#include "engine/OutputLocations.h"
#include "engine/RunScheduler.h"

#include <QMetaObject>

#include <algorithm>

RunController::RunController(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_maxEncodes(defaultMaxEncodes())
    , m_chunkSeconds(BurnInEngine::chunkSeconds)
{
}

RunController::~RunController()
{
    // Without the quit request first, the join would last until the run had worked through its
    // queue.
    if (m_run)
        m_run->requestQuit();
    if (m_thread.joinable())
        m_thread.join();
}

int RunController::defaultMaxEncodes()
{
    return EncodeSlots::forThisMachine();
}

void RunController::setMaxEncodes(int count)
{
    m_maxEncodes = std::max(1, count);
}

bool RunController::isRunning() const
{
    return m_engine->isRunning();
}

void RunController::start()
{
    startWithPreset(m_engine->qualityPreset());
}

void RunController::startWithPreset(QualityPreset preset)
{
    if (m_engine->isRunning() || !m_engine->hasSelectedQueuedJobs())
        return;
    // The previous run has made its last step; at most its return is left to wait for.
    if (m_thread.joinable())
        m_thread.join();

    m_engine->setRunning(true);
    m_run = std::make_shared<RunScheduler>(m_engine, preset, m_maxEncodes, m_chunkSeconds, outputTarget());
    const std::shared_ptr<RunScheduler> run = m_run;
    m_thread = std::thread([this, run] {
        run->execute();
        if (run->quitRequested())
            return;
        // Posted without waiting: a slot of runFinished may start the next
        // run, and that joins this thread.
        const bool stopped = run->stopRequested();
        QMetaObject::invokeMethod(this, [this, stopped] { finishRun(stopped); }, Qt::QueuedConnection);
    });
}

OutputTarget RunController::outputTarget() const
{
    OutputTarget target{m_engine->outputFolderInUse(), {}};
    // Jobs are listed whatever their status, not just those this run will take.
    if (target.isShared()) {
        for (const ProxyJob& job : m_engine->jobs())
            target.sharingSources.append(job.sourcePath);
    }
    return target;
}

void RunController::stop()
{
    // m_run outlives its run, so the running check keeps a late stop from reaching a finished
    // scheduler.
    if (m_run && m_engine->isRunning())
        m_run->requestStop();
}

void RunController::finishRun(bool stopped)
{
    // Cleared before the signal, or a slot that starts the next run would be turned away.
    m_engine->setRunning(false);
    emit runFinished(stopped);
}
