#pragma once

#include <QString>

// What kind of failure ended a job, for scripts and for choosing the words a
// user reads; the reason and detail say the rest.
enum class FailureKind {
    // The source: unreadable, not a video at all, an unfinished copy, gone, changed.
    sourceUnreadable,
    notAVideo,
    sourceIncomplete,
    sourceGone,
    notARegularFile,
    sourceChanged,
    // The output: no room, or no right to write there.
    diskFull,
    cannotWrite,
    // The tools: missing, failed, or stuck.
    toolMissing,
    toolFailed,
    toolStuck,
    // The storage that holds the source stopped answering, or failed.
    storageFailed,
    // The proxy is not whole: shorter than its source, or frames lost.
    proxyIncomplete,
    // Another process failed this source during this run.
    failedElsewhere,
};

namespace FailureKinds {

// A stable name, as scripts read it: "source-unreadable", "disk-full", ...
QString name(FailureKind kind);

} // namespace FailureKinds
