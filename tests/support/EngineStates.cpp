/*
 * Turns a wanted job status into calls on the engine: the queued, probing and encoding states each
 * need one call, while done, skipped and failed become a JobEnd that goes to endJob with a proxy
 * path worked out from the engine's current output folder.
 */
#include "EngineStates.h"

#include "engine/BurnInEngine.h"
#include "engine/OutputLocations.h"

namespace {

// Where a run would put the job's proxy.
QString proxyPathOf(const BurnInEngine& engine, const QUuid& jobId)
{
    for (const ProxyJob& job : engine.jobs()) {
        if (job.id == jobId)
            return OutputLocations::forSource(job.sourcePath, engine.outputFolder()).finalOutput;
    }
    // No job has this id; the null path then goes into the JobEnd of a done or skipped status.
    return QString();
}

JobEnd endIn(const JobStatus& status, const QString& proxyPath)
{
    switch (status.state()) {
    case JobStatus::State::done:
        return {JobEnd::Outcome::done, std::nullopt, {}, proxyPath, std::nullopt};
    case JobStatus::State::skipped:
        return JobEnd::alreadyDone(proxyPath);
    case JobStatus::State::failed:
        return JobEnd::failed({FailureKind::toolFailed, status.reason(), QString()});
    // setJobStatus returns before calling endIn for queued, probing and encoding, so these reach
    // here only from another caller.
    default:
        return JobEnd::putBack();
    }
}

} // namespace

// Through the entries a run uses: reading, encoding with its progress, then the end.
void EngineStates::setJobStatus(BurnInEngine& engine, const QUuid& jobId, const JobStatus& status,
                                double progress, std::optional<double> etaSeconds)
{
    switch (status.state()) {
    case JobStatus::State::queued:
        engine.endJob(jobId, JobEnd::putBack());
        return;
    case JobStatus::State::probing:
        engine.showReading(jobId);
        return;
    case JobStatus::State::encoding:
        engine.reportProgress(jobId, progress, etaSeconds);
        return;
    case JobStatus::State::failed:
        // A failed job keeps the progress it had.
        engine.reportProgress(jobId, progress, std::nullopt);
        break;
    // Both progress and etaSeconds are ignored here: done with 0.3 makes the same calls as done
    // with 1.0.
    case JobStatus::State::done:
    case JobStatus::State::skipped:
        break;
    }
    engine.endJob(jobId, endIn(status, proxyPathOf(engine, jobId)));
}

void EngineStates::setRunning(BurnInEngine& engine, bool running)
{
    engine.setRunning(running);
}
