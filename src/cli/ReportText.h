#pragma once

#include "cli/JobEvent.h"
#include "engine/CompletionNotice.h"

#include <QList>
#include <QString>

#include <optional>

// The texts frameloom-cli prints about jobs, for a terminal and for plain
// output alike. Pure.
namespace ReportText {

// The source's path relative to the working folder when it lies inside it,
// otherwise its absolute path: the form the user most likely typed.
QString displayName(const QString& source, const QString& workingFolder);

// "0:42 left", "1:02:03 left"; empty when not known.
QString remainingTime(std::optional<double> seconds);

// A running job's line: name, bar, percent and remaining time, in at most
// columns characters: the bar gives way first, then the name's middle, so
// that from 40 columns up the percent, the time left, the name's start and
// its extension stay.
QString liveLine(const QString& name, double progress, std::optional<double> etaSeconds, int columns);

// The rows that lines of these lengths take on a terminal of columns: a line
// drawn before the terminal was narrowed wraps into several.
qsizetype rowsTaken(const QList<qsizetype>& lineLengths, int columns);

// The run's last line: the notice's text ("2 done, 1 failed."), with the
// jobs a stop left undone counted when there are any ("1 done, 3 stopped.").
QString summaryLine(CompletionNotice::Counts counts, qsizetype stopped);

// Which tools a run uses: "ffmpeg: <path> (<its version line>)", then
// "ffprobe: <path>", each ending its line.
QString toolsLine();
// "name: started".
QString startLine(const QString& name);
// "name: done", "name: skipped (Already done)", "name: failed: encode error",
// "name: stopped" (", 2 finished parts kept for the next run" when a stop
// kept some); a done or failed job's notes follow, each on a line of
// its own, indented, after "note: ".
QString endLine(const JobEvent& event, const QString& name);

// For standard error at the end: each failed job's line and its detail, indented.
QString failureDetails(const QList<ProxyJob>& jobs, const QString& workingFolder);

} // namespace ReportText
