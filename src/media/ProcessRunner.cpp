#include "media/ProcessRunner.h"

#include "media/LineBuffer.h"
#include "media/StopToken.h"
#include "media/StrictUtf8.h"
#include "platform/StorageQuery.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

// Short waits, so that a stop request is noticed promptly.
constexpr int pollMilliseconds = 50;
// How long a tool may take to end after SIGTERM before it is killed.
constexpr int terminateGraceMilliseconds = 2000;
// How long a killed tool may take to go. Only a tool stuck in uninterruptible
// I/O (a hung network or FUSE volume) takes longer.
std::atomic<int> killGraceMilliseconds{10000};
// A stop waits no longer than this: a tool stuck in its storage is let go
// sooner, so that the stop ends the run promptly. Killed, it runs none of
// its own code any more.
constexpr int stopKillGraceMilliseconds = 3000;

// Runs in the child between fork and exec: the child is killed when the thread
// that started it exits. That thread is the caller of run/runStreaming, which
// stays blocked until the child has exited, so the signal only comes when the
// program itself went away (even by SIGKILL) and no encoder is left behind.
// The child also gets a process group of its own: a Ctrl-C at the terminal
// goes to the program, which stops its tools itself; ffmpeg reached directly
// would end its output early and the encode would count as failed. A folder
// handed on stays open across exec in this child only, under its own number.
std::function<void()> setUpChild(int handedFolder)
{
    const pid_t program = getpid();
    return [program, handedFolder] {
        // None can fail: a new child leads no session, SIGKILL is a valid
        // signal, and the handed folder is held open by the caller.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (handedFolder >= 0)
            fcntl(handedFolder, F_SETFD, 0);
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

std::atomic<int> stallLimitSeconds{60};

// Starts the tool; false, with the reason in run, when it could not be started.
bool startTool(QProcess& process, const QString& path, const QStringList& arguments, int handedFolder,
               ToolRun& run)
{
    // QProcess searches PATH for a bare name; a tool is only ever run from the
    // path given, so a relative one is taken from the working folder.
    process.setProgram(QFileInfo(path).absoluteFilePath());
    process.setArguments(arguments);
    // No tool run here reads input; it must not take over the terminal the
    // program was started from (ffmpeg reads keys from it).
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier(setUpChild(handedFolder));
    process.start(QIODevice::ReadOnly);
    if (process.waitForStarted(-1))
        return true;
    run.ending = ToolRun::Ending::couldNotStart;
    run.startFailure = QStringLiteral("Cannot start %1: %2").arg(path, startFailureReason(process));
    return false;
}

// False when the tool is still there after the kill's grace.
bool endTool(QProcess& process, int killGrace)
{
    process.terminate();
    if (process.waitForFinished(terminateGraceMilliseconds))
        return true;
    process.kill();
    return process.waitForFinished(killGrace);
}

// How often the tool's output is looked at. Its storage is asked by a helper
// process (StorageQuery), so that a storage that stops answering holds no
// thread of the program; a tool that ends sooner is never asked about.
constexpr qint64 outputLookMilliseconds = 1000;

// The size and last change of the tool's output, which change as it writes.
struct OutputState {
    qint64 size = -1;
    qint64 changed = -1;

    // Nothing when the storage did not answer, or the caller was asked to stop first.
    static std::optional<OutputState> of(const QString& path, const StopToken* stop, int handedFolder)
    {
        const auto answer =
            StorageQuery::status(path, [stop] { return stop && stop->stopRequested(); }, handedFolder);
        const auto* said = std::get_if<StorageQuery::Status>(&answer);
        if (!said)
            return std::nullopt;
        if (said->error != 0)
            return OutputState{};
        const struct stat& info = said->info;
        return OutputState{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    bool operator==(const OutputState&) const = default;
};

// Ends the tool as a stop does, waiting no longer than a stop waits; false when it is still there.
bool endPromptly(QProcess& process)
{
    return endTool(process, std::min(killGraceMilliseconds.load(), stopKillGraceMilliseconds));
}

// Waits for the tool in short steps, so a stop request or a silent tool is
// noticed promptly; onOutput drains the pipes after every step. While waiting,
// QProcess reads whatever its pipes offer into its buffers, so a tool filling
// one pipe never stalls. Returns how the tool ended.
ToolRun::Ending waitForEnd(QProcess& process, const StopToken* stop, const std::function<bool()>& drainOutput,
                           const QString& outputPath, int handedFolder)
{
    QElapsedTimer silence;
    silence.start();
    QElapsedTimer sinceOutputLook;
    sinceOutputLook.start();
    OutputState output;
    while (process.state() != QProcess::NotRunning) {
        if (stop && stop->stopRequested())
            return endPromptly(process) ? ToolRun::Ending::stopped : ToolRun::Ending::didNotEnd;
        if (silence.elapsed() >= qint64(stallLimitSeconds.load()) * 1000)
            return endTool(process, killGraceMilliseconds.load()) ? ToolRun::Ending::madeNoProgress
                                                                  : ToolRun::Ending::didNotEnd;
        process.waitForReadyRead(pollMilliseconds);
        bool outputChanged = false;
        if (!outputPath.isEmpty() && sinceOutputLook.elapsed() >= outputLookMilliseconds) {
            const std::optional<OutputState> now = OutputState::of(outputPath, stop, handedFolder);
            sinceOutputLook.restart();
            // Ended, or left behind when it is stuck there too.
            if (!now && !(stop && stop->stopRequested())) {
                endPromptly(process);
                return ToolRun::Ending::storageNotAnswering;
            }
            outputChanged = now && *now != output;
            output = now.value_or(output);
        }
        if (drainOutput() || outputChanged)
            silence.restart();
    }
    drainOutput();
    return process.exitStatus() == QProcess::NormalExit ? ToolRun::Ending::exited : ToolRun::Ending::crashed;
}

void recordEnding(const QProcess& process, ToolRun::Ending ending, ToolRun& run)
{
    run.ending = ending;
    run.exitCode = ending == ToolRun::Ending::exited ? process.exitCode() : 0;
}

// A QProcess waits for its tool when it goes, without end for one that
// cannot go; such a one is left to the system instead, which reaps it when
// the program ends. Its QProcess is kept on a list that is never destroyed,
// so that it is neither waited for at exit nor lost track of.
void letGoOfStuckTool(std::unique_ptr<QProcess>& process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    static std::mutex listMutex;
    static auto* const stuckTools = new std::vector<QProcess*>;
    std::lock_guard lock(listMutex);
    stuckTools->push_back(process.release());
}

} // namespace

namespace ProcessRunner {

void setStallSecondsForTesting(int seconds)
{
    stallLimitSeconds.store(seconds);
}

void setKillGraceMillisecondsForTesting(int milliseconds)
{
    killGraceMilliseconds.store(milliseconds);
}

ToolRun run(const QString& path, const QStringList& arguments, const StopToken* stop, const QString& outputPath,
            int handedFolder)
{
    ToolRun result;
    auto process = std::make_unique<QProcess>();
    if (!startTool(*process, path, arguments, handedFolder, result))
        return result;
    QByteArray out;
    QByteArray err;
    const auto drain = [&] {
        const QByteArray newOut = process->readAllStandardOutput();
        const QByteArray newErr = process->readAllStandardError();
        out += newOut;
        err += newErr;
        return !newOut.isEmpty() || !newErr.isEmpty();
    };
    recordEnding(*process, waitForEnd(*process, stop, drain, outputPath, handedFolder), result);
    letGoOfStuckTool(process);
    result.stdoutText = StrictUtf8::decode(out).value_or(QString());
    result.stderrText = StrictUtf8::decode(err).value_or(QString());
    return result;
}

ToolRun runStreaming(const QString& path, const QStringList& arguments,
                     const std::function<void(const QString& line)>& onStderrLine, const StopToken* stop,
                     const QString& outputPath, int handedFolder)
{
    ToolRun result;
    auto process = std::make_unique<QProcess>();
    // Nothing streamed writes a result to standard output; discarded, it can never fill up.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setReadChannel(QProcess::StandardError);
    if (!startTool(*process, path, arguments, handedFolder, result))
        return result;

    // Lines are delivered here, one at a time and in order, so every call has
    // returned before this function does.
    LineBuffer lines(onStderrLine);
    const auto drain = [&] {
        const QByteArray bytes = process->readAllStandardError();
        lines.append(bytes);
        return !bytes.isEmpty();
    };
    recordEnding(*process, waitForEnd(*process, stop, drain, outputPath, handedFolder), result);
    letGoOfStuckTool(process);
    return result;
}

} // namespace ProcessRunner
