#pragma once

#include "media/ToolRun.h"

#include <QString>
#include <QStringList>

#include <functional>

class StopToken;

// The only way the program starts external programs: always an argument
// vector, never a shell. Both calls block until the tool has ended. A tool
// counts as making progress while it prints, or while the file at outputPath
// (when given) grows or is written to; one that makes none for 60 seconds
// (tests make it shorter) is ended. A stop request (a null token never stops)
// ends it at once, terminating it and killing it after a short grace. The
// output is looked at once a second through a helper process (StorageQuery):
// a tool whose output's storage does not answer within
// StorageQuery::waitLimit() is ended the same way (storageNotAnswering). A tool
// still there a while after the kill is stuck in its storage: it is left
// behind and the call returns. A folder descriptor handed on (-1: none) is
// the tool's too, under the same number, so that a path through
// /proc/self/fd/<n> names the same folder for the tool as for the program.
namespace ProcessRunner {

// Captures both output streams whole.
ToolRun run(const QString& path, const QStringList& arguments, const StopToken* stop = nullptr,
            const QString& outputPath = QString(), int handedFolder = -1);
// Delivers every error-output line to onStderrLine, one at a time, in order,
// on the calling thread; every call has returned before this one does.
// Standard output is discarded.
ToolRun runStreaming(const QString& path, const QStringList& arguments,
                     const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop = nullptr,
                     const QString& outputPath = QString(), int handedFolder = -1);

void setStallSecondsForTesting(int seconds);
// How long a killed tool is waited for: 10 seconds; tests make it shorter.
void setKillGraceMillisecondsForTesting(int milliseconds);

} // namespace ProcessRunner
