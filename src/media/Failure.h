#pragma once

#include <QString>

// Why something failed, as one value from the tool that failed up to the
// job's status: the short reason a job's status shows ("could not read
// metadata", "encode error") and the words that explain it.
struct Failure {
    QString reason;
    QString detail;

    bool operator==(const Failure&) const = default;
};
