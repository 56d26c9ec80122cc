#pragma once

#include "cli/Reporter.h"

#include <QString>

// A line per job as it starts and as it ends, and the summary; no control
// characters, for a pipe or a log file.
class PlainReporter : public Reporter {
public:
    explicit PlainReporter(const QString& workingFolder) : m_workingFolder(workingFolder) {}

    void report(const JobEvent& event) override;
    void finish(const RunSummary& summary) override;

private:
    QString m_workingFolder;
};
