#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QUrl>

#include <optional>

// What the main window derives from the job list each time it is drawn.
namespace QueueValues {

// Jobs that are done or skipped; failed jobs do not count.
int doneCount(const QList<ProxyJob>& jobs);
// At least one job is done, skipped or failed.
bool hasCompletedJobs(const QList<ProxyJob>& jobs);
// Some job is waiting, and every waiting job is selected.
bool allQueuedSelected(const QList<ProxyJob>& jobs);
// The mean over all jobs of their progress, finished jobs counting as 1; 0 for no jobs.
double overallProgress(const QList<ProxyJob>& jobs);
// The folder the first job's proxy goes to (outputFolder when one is chosen);
// none for no jobs.
std::optional<QUrl> outputDir(const QList<ProxyJob>& jobs, const std::optional<QString>& outputFolder = std::nullopt);

// The four values above that look at every job, from one pass over the list:
// the window redraws on every progress report, also with thousands of jobs.
struct Summary {
    int doneCount = 0;
    bool hasCompletedJobs = false;
    bool allQueuedSelected = false;
    double overallProgress = 0.0;
};
Summary summarize(const QList<ProxyJob>& jobs);

} // namespace QueueValues
