#pragma once

#include "engine/CompletionNotice.h"

#include <QStringList>

// How a run of the command line ended, as its reporters close it.
struct RunSummary {
    CompletionNotice::Counts counts;
    qsizetype stopped = 0;
    // What the program exits with.
    int exitStatus = 0;
    // What could not be read among the paths given, as standard error says it.
    QStringList problems;
};
