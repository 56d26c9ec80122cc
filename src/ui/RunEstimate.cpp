/*
 * Adds up the work of a run's jobs and projects the time left from the average rate so far.
 */
#include "ui/RunEstimate.h"

#include <algorithm>

namespace RunEstimate {

Work workOf(const QList<ProxyJob>& jobs, const QSet<QUuid>& runJobs)
{
    Work work;
    for (const ProxyJob& job : jobs) {
        if (!runJobs.contains(job.id) || job.status.state() == JobStatus::State::skipped)
            continue;
        work.total += 1.0;
        work.finished += job.status.isFinished() ? 1.0 : job.progress;
    }
    return work;
}

std::optional<double> secondsLeft(Work work, double elapsedSeconds)
{
    if (elapsedSeconds < minimumMeasuredSeconds || !(work.finished > 0.0))
        return std::nullopt;
    const double rate = work.finished / elapsedSeconds;
    // Two of six jobs in 10 seconds give a rate of 0.2, so the other four need 20 seconds.
    return std::max(0.0, work.total - work.finished) / rate;
}

} // namespace RunEstimate
