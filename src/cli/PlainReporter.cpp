#include "cli/PlainReporter.h"

#include "cli/ConsoleOutput.h"
#include "cli/ReportText.h"

void PlainReporter::report(const JobEvent& event)
{
    const QString name = ReportText::displayName(event.job.sourceURL, m_workingFolder);
    if (event.kind == JobEvent::Kind::probing)
        ConsoleOutput::printOut(ReportText::startLine(name) + u'\n');
    else if (event.isEnd())
        ConsoleOutput::printOut(ReportText::endLine(event, name) + u'\n');
}

void PlainReporter::finish(CompletionNotice::Counts counts, qsizetype)
{
    ConsoleOutput::printOut(CompletionNotice::bodyText(counts) + u'\n');
}
