/*
 * Prints a line when a job starts, waits for another process or ends, then the summary, naming
 * each source as seen from the working folder.
 */
#include "cli/PlainReporter.h"

#include "cli/ConsoleOutput.h"
#include "cli/ReportText.h"

void PlainReporter::report(const JobEvent& event)
{
    const QString name = ReportText::displayName(event.job.sourcePath, m_workingFolder);
    // Queued, encoding and progress events match no branch and print nothing.
    if (event.kind == JobEvent::Kind::probing)
        ConsoleOutput::printOut(ReportText::startLine(name) + u'\n');
    else if (event.kind == JobEvent::Kind::waiting)
        ConsoleOutput::printOut(name + QStringLiteral(": waiting for another process\n"));
    else if (event.isEnd())
        ConsoleOutput::printOut(ReportText::endLine(event, name) + u'\n');
}

void PlainReporter::finish(const RunSummary& summary)
{
    ConsoleOutput::printOut(ReportText::summaryLine(summary.counts, summary.stopped) + u'\n');
}
