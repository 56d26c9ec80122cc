#include "EngineStates.h"

#include "engine/BurnInEngine.h"

namespace {

// The engine offers no way to set these from outside, and should not: only
// its run moves jobs on. Explicit instantiation may name private members, so
// the two fields are reached through member pointers handed out here.
struct JobsField {
    using Type = QList<ProxyJob> BurnInEngine::*;
    friend Type member(JobsField);
};
struct RunningField {
    using Type = bool BurnInEngine::*;
    friend Type member(RunningField);
};

template <typename Field, typename Field::Type Member>
struct HandOut {
    friend typename Field::Type member(Field) { return Member; }
};
template struct HandOut<JobsField, &BurnInEngine::m_jobs>;
template struct HandOut<RunningField, &BurnInEngine::m_isRunning>;

} // namespace

namespace EngineStates {

void setJobStatus(BurnInEngine& engine, const QUuid& jobId, const JobStatus& status, double progress,
                  std::optional<double> etaSeconds)
{
    const qsizetype index = engine.indexOf(jobId);
    if (index < 0)
        return;
    ProxyJob& job = (engine.*member(JobsField{}))[index];
    job.status = status;
    job.progress = progress;
    job.etaSeconds = etaSeconds;
    emit engine.jobChanged(static_cast<int>(index));
    emit engine.jobsChanged();
}

void setRunning(BurnInEngine& engine, bool running)
{
    bool& isRunning = engine.*member(RunningField{});
    if (isRunning == running)
        return;
    isRunning = running;
    emit engine.isRunningChanged(running);
}

} // namespace EngineStates
