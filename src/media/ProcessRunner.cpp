#include "media/ProcessRunner.h"

#include "media/LineBuffer.h"
#include "media/StopToken.h"
#include "media/StrictUtf8.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Short waits, so that a stop request is noticed promptly.
constexpr int pollMilliseconds = 50;
// How long a tool may take to end after SIGTERM before it is killed.
constexpr int terminateGraceMilliseconds = 2000;

// Runs in the child between fork and exec: the child is killed when the thread
// that started it exits. That thread is the caller of run/runStreaming, which
// stays blocked until the child has exited, so the signal only comes when the
// program itself went away (even by SIGKILL) and no encoder is left behind.
std::function<void()> endWithProgram()
{
    const pid_t program = getpid();
    return [program] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have died before prctl took effect.
        if (getppid() != program)
            _exit(127);
    };
}

// The system's reason from Qt's start error ("execvp: Permission denied").
QString startFailureReason(const QProcess& process)
{
    const QString message = process.errorString();
    const qsizetype separator = message.lastIndexOf(QStringLiteral(": "));
    return separator < 0 ? message : message.mid(separator + 2);
}

void startTool(QProcess& process, const QString& path, const QStringList& arguments)
{
    // QProcess searches PATH for a bare name; a tool is only ever run from the
    // path given, so a relative one is taken from the working folder.
    process.setProgram(QFileInfo(path).absoluteFilePath());
    process.setArguments(arguments);
    // No tool run here reads input; it must not take over the terminal the
    // program was started from (ffmpeg reads keys from it).
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier(endWithProgram());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        const QString message = QStringLiteral("Cannot start %1: %2").arg(path, startFailureReason(process));
        throw ToolStartError(message.toStdString());
    }
}

void endTool(QProcess& process)
{
    process.terminate();
    if (process.waitForFinished(terminateGraceMilliseconds))
        return;
    process.kill();
    process.waitForFinished(-1);
}

// One short wait for the tool; false once it has exited (ending it first when
// stop was requested). While waiting, QProcess reads whatever its pipes offer
// into its buffers, so a tool filling one pipe never stalls.
bool waitStep(QProcess& process, const StopToken* stop)
{
    if (process.state() == QProcess::NotRunning)
        return false;
    if (stop && stop->stopRequested()) {
        endTool(process);
        return false;
    }
    process.waitForReadyRead(pollMilliseconds);
    return true;
}

// A tool ended by a signal reports the signal's number, so never 0.
int exitStatus(const QProcess& process)
{
    return process.exitCode();
}

} // namespace

namespace ProcessRunner {

CapturedResult run(const QString& path, const QStringList& arguments)
{
    return run(path, arguments, nullptr);
}

int runStreaming(const QString& path, const QStringList& arguments,
                 const std::function<void(const QString& line)>& onStderrLine)
{
    return runStreaming(path, arguments, onStderrLine, nullptr);
}

CapturedResult run(const QString& path, const QStringList& arguments, const StopToken* stop)
{
    QProcess process;
    startTool(process, path, arguments);
    while (waitStep(process, stop)) {
    }
    return CapturedResult{
        exitStatus(process),
        StrictUtf8::decode(process.readAllStandardOutput()).value_or(QString()),
        StrictUtf8::decode(process.readAllStandardError()).value_or(QString()),
    };
}

int runStreaming(const QString& path, const QStringList& arguments,
                 const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop)
{
    QProcess process;
    // Nothing streamed writes a result to standard output; discarded, it can never fill up.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    startTool(process, path, arguments);

    // Lines are delivered here, one at a time and in order, so every call has
    // returned before this function does.
    LineBuffer lines(onStderrLine);
    while (waitStep(process, stop))
        lines.append(process.readAllStandardError());
    lines.append(process.readAllStandardError());
    return exitStatus(process);
}

} // namespace ProcessRunner
