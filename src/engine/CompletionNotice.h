#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QString>

// The text of the notification at the end of a run. Pure.
namespace CompletionNotice {

// Jobs counted as done (done or skipped) and as failed; others count as neither.
struct Counts {
    qsizetype done = 0;
    qsizetype failed = 0;
};

Counts countJobs(const QList<ProxyJob>& jobs);

// "1 file done.", "3 files done.", "2 done, 1 failed."
QString bodyText(Counts counts);

} // namespace CompletionNotice
