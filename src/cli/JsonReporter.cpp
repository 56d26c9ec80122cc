/*
 * Hands each event and the closing summary to standard output as JSON, keeping no state.
 */
#include "cli/JsonReporter.h"

#include "cli/ConsoleOutput.h"
#include "cli/JsonLines.h"

void JsonReporter::report(const JobEvent& event)
{
    ConsoleOutput::printOut(JsonLines::eventLine(event));
}

void JsonReporter::finish(const RunSummary& summary)
{
    ConsoleOutput::printOut(JsonLines::summaryLine(summary));
}
