/*
 * Tallies a run's jobs by status and words the closing notice from the tally; runEndText picks the
 * wording by whether the run was stopped.
 */
#include "engine/CompletionNotice.h"

namespace CompletionNotice {

Counts countJobs(const QList<ProxyJob>& jobs)
{
    Counts counts;
    for (const ProxyJob& job : jobs) {
        if (job.status.isDoneOrSkipped())
            ++counts.done;
        else if (job.status.isFailed())
            ++counts.failed;
        else if (job.status.isWaiting())
            ++counts.waiting;
    }
    return counts;
}

QString bodyText(Counts counts)
{
    if (counts.failed > 0)
        return QStringLiteral("%1 done, %2 failed.").arg(counts.done).arg(counts.failed);
    // Only a count of exactly 1 drops the "s", so an empty tally reads "0 files done."
    return QStringLiteral("%1 file%2 done.").arg(counts.done).arg(counts.done == 1 ? QString() : QStringLiteral("s"));
}

QString stoppedText(Counts counts)
{
    // The waiting count always closes the text, even at zero: "Stopped: 6 done, 0 waiting".
    QString text = QStringLiteral("Stopped: %1 done, ").arg(counts.done);
    if (counts.failed > 0)
        text += QStringLiteral("%1 failed, ").arg(counts.failed);
    return text + QStringLiteral("%1 waiting").arg(counts.waiting);
}

QString runEndText(Counts counts, bool stopped)
{
    return stopped ? stoppedText(counts) : bodyText(counts);
}

} // namespace CompletionNotice
