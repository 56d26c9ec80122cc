#pragma once

#include "cli/JobEvent.h"
#include "cli/RunSummary.h"

// Shows the run on standard output: live lines on a terminal, plain lines
// otherwise, or JSON lines for scripts.
class Reporter {
public:
    virtual ~Reporter() = default;

    virtual void report(const JobEvent& event) = 0;
    // After the last event: the same summary as the window's notice, and how the run ends.
    virtual void finish(const RunSummary& summary) = 0;
    // The terminal changed its size; only live lines care.
    virtual void resized() {}
};
