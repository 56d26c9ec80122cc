#include "ui/QueueValues.h"

#include "engine/OutputLocations.h"

namespace QueueValues {

Summary summarize(const QList<ProxyJob>& jobs)
{
    Summary summary;
    bool anyWaiting = false;
    bool anyWaitingUnselected = false;
    double progressSum = 0.0;
    for (const ProxyJob& job : jobs) {
        if (job.status.isDoneOrSkipped())
            ++summary.doneCount;
        if (job.status.isFinished())
            summary.hasCompletedJobs = true;
        if (job.status.isWaiting()) {
            anyWaiting = true;
            anyWaitingUnselected = anyWaitingUnselected || !job.isSelected;
        }
        progressSum += job.status.isFinished() ? 1.0 : job.progress;
    }
    summary.allQueuedSelected = anyWaiting && !anyWaitingUnselected;
    summary.overallProgress = jobs.isEmpty() ? 0.0 : progressSum / static_cast<double>(jobs.size());
    return summary;
}

int doneCount(const QList<ProxyJob>& jobs)
{
    return summarize(jobs).doneCount;
}

bool hasCompletedJobs(const QList<ProxyJob>& jobs)
{
    return summarize(jobs).hasCompletedJobs;
}

bool allQueuedSelected(const QList<ProxyJob>& jobs)
{
    return summarize(jobs).allQueuedSelected;
}

double overallProgress(const QList<ProxyJob>& jobs)
{
    return summarize(jobs).overallProgress;
}

std::optional<QUrl> outputDir(const QList<ProxyJob>& jobs, const std::optional<QString>& outputFolder)
{
    if (jobs.isEmpty())
        return std::nullopt;
    return OutputLocations::forSource(jobs.first().sourceURL, outputFolder).outDir;
}

} // namespace QueueValues
