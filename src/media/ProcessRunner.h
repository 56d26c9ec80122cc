#pragma once

#include "media/ToolRun.h"

#include <QString>
#include <QStringList>

#include <functional>

class StopToken;

// The only way the program starts external programs: always an argument
// vector, never a shell. Both calls block until the tool has ended. A tool
// counts as making progress while it prints, or while the file at outputPath
// (when given) grows or is written to; one that makes none for
// stallSeconds() is ended. A stop request (a null token never stops) ends it
// at once, terminating it and killing it after a short grace. A tool still
// there a while after the kill is stuck in its storage: it is left behind
// and the call returns.
namespace ProcessRunner {

// Captures both output streams whole.
ToolRun run(const QString& path, const QStringList& arguments, const StopToken* stop = nullptr,
            const QString& outputPath = QString());
// Delivers every error-output line to onStderrLine, one at a time, in order,
// on the calling thread; every call has returned before this one does.
// Standard output is discarded.
ToolRun runStreaming(const QString& path, const QStringList& arguments,
                     const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop = nullptr,
                     const QString& outputPath = QString());

// How long a tool may stay silent: 60 seconds; tests make it shorter.
int stallSeconds();
void setStallSecondsForTesting(int seconds);
// How long a killed tool is waited for: 10 seconds; tests make it shorter.
void setKillGraceMillisecondsForTesting(int milliseconds);

} // namespace ProcessRunner

// Finds ffmpeg and ffprobe in the program's resource folder,
// <folder of the executable>/../libexec/frameloom.
namespace FFmpegLocator {

QString ffmpegPath();
QString ffprobePath();
QString overlayFontPath();

// Tests point the media code at other tools (fakes, missing paths). An empty
// text returns that tool to the resource folder. The program never calls this.
void overrideToolPathsForTesting(const QString& ffmpeg, const QString& ffprobe);

} // namespace FFmpegLocator
