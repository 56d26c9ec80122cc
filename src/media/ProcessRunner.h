#pragma once

#include "media/ToolRun.h"

#include <QString>
#include <QStringList>

#include <functional>

class StopToken;

// The only way the program starts external programs: always an argument
// vector, never a shell. Both calls block until the tool has ended. A tool
// that prints nothing for 60 seconds (tests make it shorter) is ended as
// making no progress; a stop request (a null token never stops) ends it at
// once, terminating it and killing it after a short grace.
namespace ProcessRunner {

// Captures both output streams whole.
ToolRun run(const QString& path, const QStringList& arguments, const StopToken* stop = nullptr);
// Delivers every error-output line to onStderrLine, one at a time, in order,
// on the calling thread; every call has returned before this one does.
// Standard output is discarded.
ToolRun runStreaming(const QString& path, const QStringList& arguments,
                     const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop = nullptr);

void setStallSecondsForTesting(int seconds);

} // namespace ProcessRunner
