/*
 * Counts a run's jobs by their status and words the counts as the one line shown at its end. The
 * text functions work from the counts alone and never look at the jobs.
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
        // Apart from the chain above, since such a job is counted as waiting too; withKeptParts
        // therefore never exceeds waiting.
        if (job.status.isWaiting() && job.keptParts > 0)
            ++counts.withKeptParts;
    }
    return counts;
}

QString bodyText(Counts counts)
{
    if (counts.failed > 0)
        return QStringLiteral("%1 done, %2 failed.").arg(counts.done).arg(counts.failed);
    // Zero takes the plural as well: "0 files done."
    return QStringLiteral("%1 file%2 done.").arg(counts.done).arg(counts.done == 1 ? QString() : QStringLiteral("s"));
}

QString stoppedText(Counts counts)
{
    QString text = QStringLiteral("Stopped: %1 done, ").arg(counts.done);
    if (counts.failed > 0)
        text += QStringLiteral("%1 failed, ").arg(counts.failed);
    text += QStringLiteral("%1 waiting").arg(counts.waiting);
    // "its" fits only a single waiting job; with 4 waiting the text ends "4 waiting, the finished
    // parts of 1 kept".
    if (counts.withKeptParts == 1)
        text += counts.waiting == 1 ? QStringLiteral(", its finished parts kept")
                                    : QStringLiteral(", the finished parts of 1 kept");
    else if (counts.withKeptParts > 1)
        text += QStringLiteral(", the finished parts of %1 kept").arg(counts.withKeptParts);
    return text;
}

QString runEndText(Counts counts, bool stopped)
{
    return stopped ? stoppedText(counts) : bodyText(counts);
}

} // namespace CompletionNotice
