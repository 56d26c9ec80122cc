/*
 * Follows the engine's job signals to remember the path of the proxy finished last. Each job id
 * counts once, so later changes of a finished job leave the path alone; ids and path are dropped
 * together once the queue is empty.
 */
#include "ui/LastProxy.h"

#include "engine/BurnInEngine.h"

LastProxy::LastProxy(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(engine, &BurnInEngine::jobChanged, this, &LastProxy::jobChanged);
    connect(engine, &BurnInEngine::jobsRemoved, this, &LastProxy::jobsRemoved);
}

void LastProxy::jobChanged(int index)
{
    const ProxyJob& job = m_engine->jobs().at(index);
    // A job reports changes after it finished too; only its finishing counts.
    if (!job.status.isDoneOrSkipped() || m_finished.contains(job.id))
        return;
    m_finished.insert(job.id);
    m_path = job.proxyPath;
}

void LastProxy::jobsRemoved()
{
    if (!m_engine->jobs().isEmpty())
        return;
    m_finished.clear();
    m_path.reset();
}
