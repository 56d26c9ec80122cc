#pragma once

#include "engine/ProxyJob.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Everything the report says besides the jobs, gathered by the caller so the
// report itself is a pure function.
struct ReportContext {
    QString shortVersion;
    QString systemVersion;
    QString ffmpegVersionLine;
    QDateTime generated;
};

// The plain-text report that "Report a Problem…" shows and copies.
namespace DiagnosticsReport {

// The lines joined with single line feeds, none after the last.
QString reportText(const QList<ProxyJob>& jobs, const ReportContext& context);

// The report's last section: every failed job in queue order, with its
// error detail, or the one line saying there were none.
QStringList failedFilesSection(const QList<ProxyJob>& jobs);

} // namespace DiagnosticsReport
