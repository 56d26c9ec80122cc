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
    return std::nullopt;
}

} // namespace

JobEvents::JobEvents(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(engine, &BurnInEngine::jobsInserted, this, &JobEvents::jobsInserted);
    connect(engine, &BurnInEngine::jobChanged, this, &JobEvents::jobChanged);
}

void JobEvents::jobsInserted(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const ProxyJob& job = m_engine->jobs().at(i);
        m_seen.insert(job.id, job);
        emit happened({JobEvent::Kind::queued, job});
    }
}

void JobEvents::jobChanged(int index)
{
    const ProxyJob& job = m_engine->jobs().at(index);
    const ProxyJob before = m_seen.value(job.id, job);
    m_seen.insert(job.id, job);
    if (job.status.state() != before.status.state()) {
        if (const std::optional<JobEvent::Kind> kind = eventOfState(job.status.state()))
            emit happened({*kind, job});
    } else if (job.waitsForClaim && !before.waitsForClaim) {
        emit happened({JobEvent::Kind::waiting, job});
    } else if (job.status.state() == JobStatus::State::encoding
               && (job.progress != before.progress || job.etaSeconds != before.etaSeconds)) {
        emit happened({JobEvent::Kind::progress, job});
    }
}

void JobEvents::reportStopped()
{
    for (const ProxyJob& job : m_engine->jobs()) {
        if (job.status.isWaiting())
            emit happened({JobEvent::Kind::stopped, job});
    }
}
