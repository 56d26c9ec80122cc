/*
 * Boils the job list down to the few numbers and flags the main window shows. The work happens in
 * summarize(), which walks the list once; the small functions after it each run that walk again
 * and keep one field. A caller that needs several values therefore does better to call summarize()
 * once. countText() turns a finished Summary into words and leaves the stopped wording to
 * CompletionNotice.
 */
#include "ui/QueueValues.h"

#include "engine/CompletionNotice.h"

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
        else if (job.status.isFailed())
            ++summary.failedCount;
        if (job.status.isDoneOrSkipped())
            summary.hasCompletedJobs = true;
        if (job.status.isWaiting()) {
            ++summary.waitingCount;
            if (job.keptParts > 0)
                ++summary.withKeptPartsCount;
            anyWaiting = true;
            anyWaitingUnselected = anyWaitingUnselected || !job.isSelected;
        }
        // A done, a failed, a half-way and an unstarted job give 1 + 1 + 0.5 + 0 = 2.5, and 2.5 /
        // 4 = 0.625.
        progressSum += job.status.isFinished() ? 1.0 : job.progress;
    }
    // Without anyWaiting, a list with no waiting job would count as fully selected.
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

QString countText(const Summary& summary, qsizetype jobCount, bool runWasStopped)
{
    if (runWasStopped)
        return CompletionNotice::stoppedText(
            {summary.doneCount, summary.failedCount, summary.waitingCount, summary.withKeptPartsCount});
    QString text = QStringLiteral("%1 of %2 done").arg(summary.doneCount).arg(jobCount);
    if (summary.failedCount > 0)
        text += QStringLiteral(", %1 failed").arg(summary.failedCount);
    return text;
}

} // namespace QueueValues
