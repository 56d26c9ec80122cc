/*
 * Turns the engine's run and job signals into a sleep inhibitor held for the length of a run and a
 * progress entry in the launcher. While a run is going both signals lead to showProgress, which
 * sends only when the whole percentage or the number of jobs left has changed.
 */
#include "app/RunIndicators.h"

#include "engine/BurnInEngine.h"
#include "platform/LauncherEntry.h"

#include <cmath>

RunIndicators::RunIndicators(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(engine, &BurnInEngine::isRunningChanged, this, &RunIndicators::runningChanged);
    connect(engine, &BurnInEngine::jobsChanged, this, &RunIndicators::jobsChanged);
}

void RunIndicators::runningChanged(bool running)
{
    m_inhibitor.setActive(running);
    // No real value is -1, so a run's first report is sent even at 0 per cent.
    m_shownPercent = -1;
    m_shownLeft = -1;
    if (!running) {
        LauncherEntry::clear();
        return;
    }
    showProgress();
}

void RunIndicators::jobsChanged()
{
    if (m_engine->isRunning())
        showProgress();
}

void RunIndicators::showProgress()
{
    double total = 0.0;
    int counted = 0;
    int left = 0;
    for (const ProxyJob& job : m_engine->jobs()) {
        if (!m_engine->isInRun(job.id))
            continue;
        ++counted;
        if (job.status.isFinished()) {
            total += 1.0;
        } else {
            total += job.status.isWaiting() ? 0.0 : job.progress;
            ++left;
        }
    }
    // One finished, one waiting and one half-done job give 1.5 / 3, so 50 per cent with 2 left.
    const double progress = counted > 0 ? total / counted : 0.0;
    const int percent = static_cast<int>(std::floor(progress * 100));
    if (percent == m_shownPercent && left == m_shownLeft)
        return;
    m_shownPercent = percent;
    m_shownLeft = left;
    LauncherEntry::showProgress(progress, left);
}
