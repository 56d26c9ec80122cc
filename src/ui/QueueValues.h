#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QString>

// What the main window derives from the job list each time it is drawn.
namespace QueueValues {

// Jobs that are done or skipped; failed jobs do not count.
int doneCount(const QList<ProxyJob>& jobs);
// At least one job is done or skipped, which "Clear Completed" removes.
bool hasCompletedJobs(const QList<ProxyJob>& jobs);
// Some job is waiting, and every waiting job is selected.
bool allQueuedSelected(const QList<ProxyJob>& jobs);
// The mean over all jobs of their progress, finished jobs counting as 1; 0 for no jobs.
double overallProgress(const QList<ProxyJob>& jobs);

// The values above that look at every job, and the failed and waiting
// counts, from one pass over the list: the window redraws on every progress
// report, also with thousands of jobs.
struct Summary {
    int doneCount = 0;
    int failedCount = 0;
    int waitingCount = 0;
    // Waiting with finished parts a stop kept.
    int withKeptPartsCount = 0;
    bool hasCompletedJobs = false;
    bool allQueuedSelected = false;
    double overallProgress = 0.0;
};
Summary summarize(const QList<ProxyJob>& jobs);

// "2 of 5 done", and ", 1 failed" when some failed: the overall bar counts
// failed jobs as finished, so the text counts them too. After a stopped run,
// "Stopped: 6 done, 1 failed, 4 waiting".
QString countText(const Summary& summary, qsizetype jobCount, bool runWasStopped);

} // namespace QueueValues
