/*
 * Follows the engine's running flag and job list, keeps the ids of the run's jobs, and derives one
 * progress fraction and a count of jobs left from them. A start fills the set and a change during
 * the run can add to it; both then go through showProgress, which sends only a changed pair. The
 * end of a run empties the set and clears the taskbar entry.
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
    m_runJobs.clear();
    // The count left is never negative, so -1 lets the first showProgress of a run through.
    m_shownPercent = -1;
    m_shownLeft = -1;
    if (!running) {
        LauncherEntry::clear();
        return;
    }
    // As the runner does: the run starts with the selected waiting jobs.
    for (const ProxyJob& job : m_engine->jobs()) {
        if (job.status.isWaiting() && job.isSelected)
            m_runJobs.insert(job.id);
    }
    showProgress();
}

void RunIndicators::jobsChanged()
{
    if (!m_engine->isRunning())
        return;
    // A job the run has taken in since it started is working.
    for (const ProxyJob& job : m_engine->jobs()) {
        if (!job.status.isWaiting() && !job.status.isFinished())
            m_runJobs.insert(job.id);
    }
    showProgress();
}

void RunIndicators::showProgress()
{
    double total = 0.0;
    int counted = 0;
    int left = 0;
    for (const ProxyJob& job : m_engine->jobs()) {
        if (!m_runJobs.contains(job.id))
            continue;
        ++counted;
        if (job.status.isFinished()) {
            // A finished job counts as whole: one finished, one at 0.5 and two waiting give 1.5 /
            // 4 = 0.375, compared as 37 per cent, with 3 left.
            total += 1.0;
        } else {
            total += job.status.isWaiting() ? 0.0 : job.progress;
            ++left;
        }
    }
    const double progress = counted > 0 ? total / counted : 0.0;
    const int percent = static_cast<int>(std::floor(progress * 100));
    if (percent == m_shownPercent && left == m_shownLeft)
        return;
    m_shownPercent = percent;
    m_shownLeft = left;
    LauncherEntry::showProgress(progress, left);
}
