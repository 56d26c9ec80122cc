#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QString>

// The text of the notification at the end of a run. Pure.
namespace CompletionNotice {

// Jobs counted as done (done or skipped), as failed, and as still waiting
// (queued); jobs in any other state count as none of them.
struct Counts {
    qsizetype done = 0;
    qsizetype failed = 0;
    qsizetype waiting = 0;
    // Waiting with finished parts kept by a stop.
    qsizetype withKeptParts = 0;
};

Counts countJobs(const QList<ProxyJob>& jobs);

// A run that ended by itself: "1 file done.", "3 files done.", "2 done, 1 failed."
QString bodyText(Counts counts);

// A run that was stopped: "Stopped: 6 done, 1 failed, 4 waiting", the
// failures left out when there are none, and what is kept of the waiting
// ones: "Stopped: 0 done, 1 waiting, its finished parts kept".
QString stoppedText(Counts counts);

// bodyText, or stoppedText for a stopped run.
QString runEndText(Counts counts, bool stopped);

} // namespace CompletionNotice
