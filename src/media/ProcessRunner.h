#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class StopToken;

// Everything a captured tool run printed, and how it ended.
struct CapturedResult {
    int exitCode;
    QString stdoutText;
    QString stderrText;
};

// Thrown when a tool cannot be started; the message names the path.
class ToolStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The only way the program starts external programs: always an argument
// vector, never a shell. Both calls block until the tool has exited.
namespace ProcessRunner {

CapturedResult run(const QString& path, const QStringList& arguments);
int runStreaming(const QString& path, const QStringList& arguments,
                 const std::function<void(const QString& line)>& onStderrLine);

// The same, ending the tool (terminate, then kill after a short grace) as soon
// as stop is requested. A null token never stops.
CapturedResult run(const QString& path, const QStringList& arguments, const StopToken* stop);
int runStreaming(const QString& path, const QStringList& arguments,
                 const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop);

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
