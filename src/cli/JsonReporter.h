#pragma once

#include "cli/Reporter.h"

// Every job event and the summary as JSON lines (see JsonLines).
class JsonReporter : public Reporter {
public:
    void report(const JobEvent& event) override;
    void finish(const RunSummary& summary) override;
};
