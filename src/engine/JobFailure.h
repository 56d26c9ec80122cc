#pragma once

#include "engine/ProxyJob.h"

#include <QString>

// Why a job failed, as one value wherever it is found: the short reason its
// status shows ("could not read metadata", "encode error") and the words
// that explain it.
struct JobFailure {
    QString reason;
    QString detail;

    // The job as failed: its status and detail, no time left, no wait for a claim.
    void applyTo(ProxyJob& job) const;

    bool operator==(const JobFailure&) const = default;
};
