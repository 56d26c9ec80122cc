#pragma once

#include "engine/ProxyJob.h"
#include "media/Failure.h"

// The job as failed for failure: its status and detail, no time left, no wait for a claim.
void markFailed(ProxyJob& job, const Failure& failure);
