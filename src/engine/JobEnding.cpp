/*
 * Copies a job's end into its ProxyJob, touching nothing on disk. When the manifest line could not
 * be written, withUnloggedLine must change the end before apply reads it, because apply takes
 * outcome, failure and notes as they then stand.
 */
#include "engine/JobEnding.h"

namespace JobEnding {

namespace {

void finish(ProxyJob& job, const JobStatus& status, const std::optional<QString>& proxyPath)
{
    job.status = status;
    job.progress = 1.0;
    job.proxyPath = proxyPath;
    job.madeDifferently.reset();
    job.replacesProxy = false;
    job.errorDetail.reset();
    job.failureKind.reset();
}

// A proxy in place whose line the manifest misses is still named.
void fail(ProxyJob& job, const Failure& failure, const std::optional<QString>& proxyPath)
{
    job.status = JobStatus::failed(failure.reason);
    job.errorDetail = failure.detail.isEmpty() ? std::nullopt : std::optional(failure.detail);
    job.failureKind = failure.kind;
    if (proxyPath)
        job.proxyPath = proxyPath;
}

QString unloggedDetail(const QString& proxyPath, const QString& reason)
{
    return QStringLiteral("%1 is complete and in place, but its line could not be added to the log (%2). The line is "
                          "kept, and the next run that meets this source and can write the log adds it.")
        .arg(proxyPath, reason);
}

} // namespace

JobEnd withUnloggedLine(JobEnd end, const QString& problem)
{
    const QString reason = QStringLiteral("manifest.csv could not be written: %1").arg(problem);
    // The end keeps its proxyPath, so the job fails and still names the finished proxy.
    if (end.outcome == JobEnd::Outcome::done) {
        end.outcome = JobEnd::Outcome::failed;
        end.failure =
            Failure{FailureKind::cannotWrite, reason, unloggedDetail(end.proxyPath.value_or(QString()), reason)};
        return end;
    }
    end.notes.append(QStringLiteral("Its line is missing from the log: %1.").arg(reason));
    return end;
}

void apply(const JobEnd& end, ProxyJob& job)
{
    job.etaSeconds.reset();
    // A waiting end carries the defaults, 0 parts and an empty name, which would wipe what an
    // earlier put back recorded.
    if (end.outcome != JobEnd::Outcome::waitsForClaim) {
        job.keptParts = end.keptParts;
        job.keptFor = end.keptFor;
    }
    job.waitsForClaim = end.outcome == JobEnd::Outcome::waitsForClaim;
    switch (end.outcome) {
    case JobEnd::Outcome::done:
        finish(job, JobStatus::done(), end.proxyPath);
        break;
    case JobEnd::Outcome::alreadyDone:
        finish(job, JobStatus::skipped(), end.proxyPath);
        // Set after finish, which clears it.
        job.madeDifferently = end.madeDifferently;
        break;
    case JobEnd::Outcome::failed:
        // The failure is read unchecked, so a failed end must carry one, as JobEnd::failed and
        // withUnloggedLine ensure.
        fail(job, *end.failure, end.proxyPath);
        break;
    case JobEnd::Outcome::putBack:
        job.status = JobStatus::queued();
        job.progress = 0.0;
        break;
    case JobEnd::Outcome::waitsForClaim:
        // Leaves before the notes are copied: status, progress and notes stay as they were.
        return;
    }
    job.notes = end.notes;
}

} // namespace JobEnding
