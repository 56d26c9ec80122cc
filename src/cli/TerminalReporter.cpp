/*
 * Keeps a block of live lines at the bottom of the terminal, one per running job, with lasting
 * lines above it. Events add, update or drop entries in the list of running jobs; each such change
 * ends in one redraw, which wipes the old block, writes any finished lines in its place and draws
 * the block anew. The wipe relies on the lengths recorded by the draw before, so every live line
 * must be recorded too.
 */
#include "cli/TerminalReporter.h"

#include "cli/ConsoleOutput.h"
#include "cli/ReportText.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void TerminalReporter::report(const JobEvent& event)
{
    if (event.kind == JobEvent::Kind::queued || event.kind == JobEvent::Kind::waiting)
        return;
    const qsizetype index = runningIndex(event.job);
    if (event.isEnd()) {
        // A job can end without ever having been drawn; its end line is printed all the same.
        if (index >= 0)
            m_running.removeAt(index);
        const QString name = ReportText::displayName(event.job.sourcePath, m_workingFolder);
        redraw(ReportText::endLine(event, name) + u'\n');
        return;
    }
    if (index >= 0)
        m_running[index] = event.job;
    else
        m_running.append(event.job);
    redraw(QString());
}

void TerminalReporter::finish(const RunSummary& summary)
{
    // Emptied first, so the redraw wipes the live block and leaves only the summary in its place.
    m_running.clear();
    redraw(ReportText::summaryLine(summary.counts, summary.stopped) + u'\n');
}

void TerminalReporter::resized()
{
    redraw(QString());
}


void TerminalReporter::redraw(const QString& finishedLines)
{
    QString text;
    const int width = ConsoleOutput::terminalColumns();
    // Up to the first live line, and clear from there to the end of the screen.
    if (const qsizetype rows = ReportText::rowsTaken(m_drawnLengths, width); rows > 0)
        text += u"\x1b[%1A\r\x1b[J"_s.arg(rows);
    text += finishedLines;
    // One column short of the width, so that no line wraps and moves the rest.
    const int columns = width - 1;
    QStringList names;
    qsizetype nameWidth = 0;
    for (const ProxyJob& job : m_running) {
        names.append(ReportText::displayName(job.sourcePath, m_workingFolder));
        nameWidth = std::max(nameWidth, names.last().size());
    }
    // The bars of all live lines one under the other.
    m_drawnLengths.clear();
    for (qsizetype i = 0; i < m_running.size(); ++i) {
        const ProxyJob& job = m_running[i];
        const QString line = ReportText::liveLine(names[i].leftJustified(nameWidth), job.progress, job.etaSeconds, columns);
        // Lengths are kept rather than rows, since a narrower terminal may wrap a line already
        // drawn: 100 characters at 60 columns take two rows.
        m_drawnLengths.append(line.size());
        text += line + u'\n';
    }
    ConsoleOutput::printOut(text);
}

qsizetype TerminalReporter::runningIndex(const ProxyJob& job) const
{
    for (qsizetype i = 0; i < m_running.size(); ++i) {
        if (m_running[i].id == job.id)
            return i;
    }
    return -1;
}
