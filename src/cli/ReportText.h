#pragma once

#include "cli/JobEvent.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The texts frameloom-cli prints about jobs, for a terminal and for plain
// output alike. Pure.
namespace ReportText {

// The source's path relative to the working folder when it lies inside it,
// otherwise its absolute path: the form the user most likely typed.
QString displayName(const QUrl& source, const QString& workingFolder);

// "0:42 left", "1:02:03 left"; empty when not known.
QString remainingTime(std::optional<double> seconds);

// A running job's line: name, bar, percent and remaining time, cut to at most
// columns characters (the name gives way first, from its start).
QString liveLine(const QString& name, double progress, std::optional<double> etaSeconds, int columns);

// "name: started".
QString startLine(const QString& name);
// "name: done", "name: skipped (Already done)", "name: failed: encode error",
// "name: stopped".
QString endLine(const JobEvent& event, const QString& name);

// For standard error at the end: each failed job's line and its detail, indented.
QString failureDetails(const QList<ProxyJob>& jobs, const QString& workingFolder);

} // namespace ReportText
