#pragma once

#include "cli/JobEvent.h"
#include "engine/CompletionNotice.h"

#include <QByteArray>

// The --json output: one compact JSON object per line, ending in a line feed.
// Pure.
namespace JsonLines {

// {"event":"progress","source":"/abs/A001.MOV","progress":0.42,"eta_seconds":12.5}
// Every event names the source by its absolute path; progress carries the
// fraction done and the seconds left (null when not known), skipped and
// failed their reason, failed also the tool's detail.
QByteArray eventLine(const JobEvent& event);

// {"event":"summary","done":3,"failed":1,"stopped":0,"text":"3 done, 1 failed."}
QByteArray summaryLine(CompletionNotice::Counts counts, qsizetype stopped);

} // namespace JsonLines
