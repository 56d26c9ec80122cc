#pragma once

#include "cli/Reporter.h"

#include <QList>
#include <QString>

// For a person at a terminal: one live line per running job at the bottom,
// redrawn in place, and above them a line per job as it ends.
class TerminalReporter : public Reporter {
public:
    explicit TerminalReporter(const QString& workingFolder) : m_workingFolder(workingFolder) {}

    void report(const JobEvent& event) override;
    void finish(const RunSummary& summary) override;
    // The live lines drawn again for the terminal's new width, the old ones cleared.
    void resized() override;

private:
    // Replaces the live lines by finishedLines (if any) and the live lines anew.
    void redraw(const QString& finishedLines);
    qsizetype runningIndex(const ProxyJob& job) const;

    QString m_workingFolder;
    // The running jobs, in the order they started.
    QList<ProxyJob> m_running;
    // The length of each live line drawn last.
    QList<qsizetype> m_drawnLengths;
};
