/*
 * Forwards to the engine's own changeJob and setRunning, so a test's change takes the engine's
 * path.
 */
#include "EngineStates.h"

#include "engine/BurnInEngine.h"

void EngineStates::setJobStatus(BurnInEngine& engine, const QUuid& jobId, const JobStatus& status,
                                double progress, std::optional<double> etaSeconds)
{
    // All three values are replaced together; leaving out etaSeconds clears an earlier estimate.
    engine.changeJob(jobId, [&](ProxyJob& job) {
        job.status = status;
        job.progress = progress;
        job.etaSeconds = etaSeconds;
    });
}

void EngineStates::setRunning(BurnInEngine& engine, bool running)
{
    engine.setRunning(running);
}
