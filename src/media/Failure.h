#pragma once

#include "media/FailureKind.h"

#include <QString>

// Why something failed, as one value from the tool that failed up to the
// job's end: its kind, the short reason a job's status shows ("could not
// read metadata", "encode error: disk full ...") and the words that explain it.
struct Failure {
    FailureKind kind;
    QString reason;
    QString detail;

    bool operator==(const Failure&) const = default;
};
