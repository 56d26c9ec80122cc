/*
 * Creates a queue job with a new unique id and default state.
 */
#include "engine/ProxyJob.h"

ProxyJob ProxyJob::create(const QUrl& sourceURL)
{
    ProxyJob job;
    job.id = QUuid::createUuid();
    job.sourceURL = sourceURL;
    return job;
}
