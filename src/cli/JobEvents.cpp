/*
 * Listens to the engine's signals and passes each on as happened(), with a copy of the job as it
 * stands at that moment. The engine speaks in indices, which emitFor turns into jobs at once,
 * before the queue can shift. Stopped events have no signal behind them: they come from
 * reportStopped, which is to be called after the stop.
 */
#include "cli/JobEvents.h"

#include "engine/BurnInEngine.h"

#include <optional>

namespace {

// The event of a job's move into this state; nothing for a move back to queued.
std::optional<JobEvent::Kind> eventOfState(JobStatus::State state)
{
    switch (state) {
    case JobStatus::State::queued:
        return std::nullopt;
    case JobStatus::State::probing:
        return JobEvent::Kind::probing;
    case JobStatus::State::encoding:
        return JobEvent::Kind::encoding;
    case JobStatus::State::done:
        return JobEvent::Kind::done;
    case JobStatus::State::skipped:
        return JobEvent::Kind::skipped;
    case JobStatus::State::failed:
        return JobEvent::Kind::failed;
    }
    // With no default label above, a compiler can warn when a state has no case; a value outside
    // the enum gives no event.
    return std::nullopt;
}

} // namespace

JobEvents::JobEvents(BurnInEngine* engine, bool leaveHeldSources, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_leaveHeldSources(leaveHeldSources)
{
    connect(engine, &BurnInEngine::jobsInserted, this, &JobEvents::jobsInserted);
    connect(engine, &BurnInEngine::jobStatusChanged, this,
            [this](int index, JobStatus::State, JobStatus::State to) { statusChanged(index, to); });
    connect(engine, &BurnInEngine::jobWaitsForClaim, this, &JobEvents::claimHeldElsewhere);
    connect(engine, &BurnInEngine::jobProgressed, this, &JobEvents::progressed);
}

void JobEvents::emitFor(JobEvent::Kind kind, int index)
{
    emit happened({kind, m_engine->jobs().at(index)});
}

void JobEvents::jobsInserted(int first, int last)
{
    for (int i = first; i <= last; ++i)
        emitFor(JobEvent::Kind::queued, i);
}

void JobEvents::statusChanged(int index, JobStatus::State to)
{
    if (const std::optional<JobEvent::Kind> kind = eventOfState(to))
        emitFor(*kind, index);
}

void JobEvents::claimHeldElsewhere(int index)
{
    if (!m_leaveHeldSources) {
        emitFor(JobEvent::Kind::waiting, index);
        return;
    }
    emitFor(JobEvent::Kind::heldElsewhere, index);
    // Raised after the event, so a slot called directly by it still reads leftToOthers() without
    // this job.
    ++m_leftToOthers;
    // Out of the queue once the engine is done telling of the wait.
    BurnInEngine* const engine = m_engine;
    // The id is taken now because the index may mean another job when the queued call runs. The
    // lambda holds no pointer to this object, and Qt drops the call if the engine is destroyed
    // first.
    const QUuid id = engine->jobs().at(index).id;
    QMetaObject::invokeMethod(engine, [engine, id] { engine->removeFromQueue(id); }, Qt::QueuedConnection);
}

void JobEvents::progressed(int index)
{
    // Only an encode's progress is news; a finished job's last report is in its end.
    if (m_engine->jobs().at(index).status.state() == JobStatus::State::encoding)
        emitFor(JobEvent::Kind::progress, index);
}

void JobEvents::reportStopped()
{
    for (const ProxyJob& job : m_engine->jobs()) {
        if (job.status.isWaiting())
            emit happened({JobEvent::Kind::stopped, job});
    }
}
