/*
 * Ends a job in place as failed; fields not assigned here, such as progress, keep their values.
 */
#include "engine/MarkFailed.h"

void markFailed(ProxyJob& job, const Failure& failure)
{
    job.status = JobStatus::failed(failure.reason);
    job.etaSeconds.reset();
    job.errorDetail = failure.detail;
    job.waitsForClaim = false;
}
