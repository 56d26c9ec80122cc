#include "ui/QueueValues.h"

#include "engine/OutputLocations.h"

#include <algorithm>

namespace QueueValues {

int doneCount(const QList<ProxyJob>& jobs)
{
    return static_cast<int>(
        std::count_if(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isDoneOrSkipped(); }));
}

bool hasCompletedJobs(const QList<ProxyJob>& jobs)
{
    return std::any_of(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isFinished(); });
}

bool allQueuedSelected(const QList<ProxyJob>& jobs)
{
    bool anyWaiting = false;
    for (const ProxyJob& job : jobs) {
        if (!job.status.isWaiting())
            continue;
        if (!job.isSelected)
            return false;
        anyWaiting = true;
    }
    return anyWaiting;
}

double overallProgress(const QList<ProxyJob>& jobs)
{
    if (jobs.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const ProxyJob& job : jobs)
        sum += job.status.isFinished() ? 1.0 : job.progress;
    return sum / static_cast<double>(jobs.size());
}

std::optional<QUrl> outputDir(const QList<ProxyJob>& jobs)
{
    if (jobs.isEmpty())
        return std::nullopt;
    return OutputLocations::forSource(jobs.first().sourceURL).outDir;
}

} // namespace QueueValues
