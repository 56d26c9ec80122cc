/*
 * Follows the engine's job signals to remember the folder of the job finished last, counting each
 * job id once. Both are forgotten when the queue is empty.
 */
#include "ui/LastProxyFolder.h"

#include "engine/BurnInEngine.h"

#include <QFileInfo>

LastProxyFolder::LastProxyFolder(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(engine, &BurnInEngine::jobChanged, this, &LastProxyFolder::jobChanged);
    connect(engine, &BurnInEngine::jobsRemoved, this, &LastProxyFolder::jobsRemoved);
}

void LastProxyFolder::jobChanged(int index)
{
    const ProxyJob& job = m_engine->jobs().at(index);
    // A job reports changes after it finished too; only its finishing counts.
    if (!job.status.isDoneOrSkipped() || m_finished.contains(job.id))
        return;
    m_finished.insert(job.id);
    // A finished job may carry no proxy path; the output folder the engine gives for its source is
    // used then.
    m_folder = job.proxyPath ? QFileInfo(*job.proxyPath).path() : m_engine->outputFolderFor(job.sourcePath);
}

void LastProxyFolder::jobsRemoved()
{
    if (!m_engine->jobs().isEmpty())
        return;
    m_finished.clear();
    m_folder.reset();
}
