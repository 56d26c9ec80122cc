/*
 * Starts a job with a new random id; everything but the path keeps its default.
 */
#include "engine/ProxyJob.h"

#include <QFileInfo>

ProxyJob ProxyJob::create(const QString& sourcePath)
{
    ProxyJob job;
    job.id = QUuid::createUuid();
    job.sourcePath = sourcePath;
    return job;
}

QString ProxyJob::sourceName() const
{
    return QFileInfo(sourcePath).fileName();
}
