#pragma once

#include "engine/JobEnd.h"
#include "engine/ProxyJob.h"

// A job as its end leaves it. Pure.
namespace JobEnding {

// Done or already done: finished at full progress, with its proxy. Failed:
// its reason, detail and kind. Put back: queued from the start. Each with
// its notes, no time left, and no more waiting for a claim but in that case.
void apply(const JobEnd& end, ProxyJob& job);

// The end once its manifest line could not be written, for problem: a done
// job fails, as its proxy is in place but unknown to the log (its line waits
// in its claim for the next run); a failed one says so in a note.
JobEnd withUnloggedLine(JobEnd end, const QString& problem);

} // namespace JobEnding
