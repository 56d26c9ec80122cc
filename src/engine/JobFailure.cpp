/*
 * Marks a job as failed and clears its leftover running state.
 */
#include "engine/JobFailure.h"

void JobFailure::applyTo(ProxyJob& job) const
{
    job.status = JobStatus::failed(reason);
    job.etaSeconds.reset();
    job.errorDetail = detail;
    job.waitsForClaim = false;
}
