/*
 * Turns a job list and a ready-made context into the lines of a plain-text report. reportText
 * writes the header, then the failed jobs, then the notes of jobs that did not fail, and joins
 * everything at the end. The helpers return lists of lines without line feeds, and an empty string
 * in a list becomes a blank line. Each job entry starts with such a blank line, so sections can be
 * appended without extra separators.
 */
#include "app/DiagnosticsReport.h"

#include "app/SystemDescription.h"
#include "app/VersionInfo.h"

namespace {

QList<ProxyJob> failedJobs(const QList<ProxyJob>& jobs)
{
    QList<ProxyJob> failed;
    for (const ProxyJob& job : jobs) {
        if (job.status.isFailed())
            failed.append(job);
    }
    return failed;
}

QStringList noteLines(const ProxyJob& job)
{
    QStringList lines;
    for (const QString& note : job.notes)
        lines.append(QStringLiteral("  Note: ") + note);
    return lines;
}

// One failed job as a block: a blank line, "- " and the source name, then the status label, notes
// and error detail, each indented by two spaces.
QStringList jobLines(const ProxyJob& job)
{
    QStringList lines{QString(), QStringLiteral("- ") + job.sourceName(),
                      QStringLiteral("  ") + job.status.label()};
    lines.append(noteLines(job));
    // A missing detail and an empty one are treated alike: the block ends before the "---" line.
    const QString detail = job.errorDetail.value_or(QString());
    if (detail.isEmpty())
        return lines;
    lines.append(QStringLiteral("  ---"));
    // Blank lines in the detail are dropped so they cannot look like the gap between two jobs:
    // "a\n\nb" gives the two lines "  a" and "  b".
    for (const QString& piece : detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(QStringLiteral("  ") + piece);
    return lines;
}

// Jobs that did not fail but have something to say, such as a timecode
// that could not be burned in.
QStringList notesSection(const QList<ProxyJob>& jobs)
{
    QStringList lines;
    for (const ProxyJob& job : jobs) {
        // Failed jobs are left out because jobLines already lists their notes.
        if (job.status.isFailed() || job.notes.isEmpty())
            continue;
        lines << QString() << QStringLiteral("- ") + job.sourceName() << QStringLiteral("  ") + job.status.label();
        lines.append(noteLines(job));
    }
    // Without entries there is no "Notes:" heading either, and the report ends with the
    // failed-files section.
    if (lines.isEmpty())
        return lines;
    return QStringList{QString(), QStringLiteral("Notes:")} + lines;
}

} // namespace

namespace DiagnosticsReport {

QString reportText(const QList<ProxyJob>& jobs, const ReportContext& context)
{
    QStringList lines{
        QStringLiteral("Frameloom diagnostic report"),
        QStringLiteral("Generated: ") + context.generated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QString(),
        QStringLiteral("App version: ") + VersionInfo::versionString(context.shortVersion),
        QStringLiteral("System: ") + context.systemVersion,
        SystemDescription::architectureLine(),
        QStringLiteral("ffmpeg: ") + context.ffmpegVersionLine,
        QString(),
    };
    lines.append(failedFilesSection(jobs));
    lines.append(notesSection(jobs));
    return lines.join(QLatin1Char('\n'));
}

// Never returns an empty list, so a caller comparing with an empty list it started from sees a
// difference.
QStringList failedFilesSection(const QList<ProxyJob>& jobs)
{
    const QList<ProxyJob> failed = failedJobs(jobs);
    if (failed.isEmpty())
        return {QStringLiteral("No failed files this session.")};
    QStringList lines{QStringLiteral("Failed files (%1):").arg(failed.size())};
    for (const ProxyJob& job : failed)
        lines.append(jobLines(job));
    return lines;
}

} // namespace DiagnosticsReport
