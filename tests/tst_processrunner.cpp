#include "FakeTool.h"
#include "media/FFmpegLocator.h"
#include "StuckStorage.h"
#include "TestEnvironment.h"

#include "media/ProcessRunner.h"
#include "media/StopToken.h"
#include "platform/FileDescriptor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <latch>
#include <thread>
#include <vector>

// With this variable set, the test program only runs the named tool through
// the runner, so a test can kill a program that has a tool running.
constexpr char runToolVariable[] = "FRAMELOOM_TEST_RUN_TOOL";

namespace {

// Lines come back however the run ended, so a caller that cares about the ending has to pass run.
QStringList streamedLines(const QString& tool, ToolRun* run = nullptr, const StopToken* stop = nullptr)
{
    QStringList lines;
    const ToolRun result = ProcessRunner::runStreaming(
        tool, {}, [&lines](const QString& line) { lines << line; }, stop);
    if (run)
        *run = result;
    return lines;
}

// A script body that writes each piece to standard error, pausing in between.
QString piecesToStderr(const QList<QByteArray>& pieces)
{
    QStringList commands;
    for (const QByteArray& piece : pieces)
        commands << shellPrintf(piece) + QStringLiteral(" >&2");
    // The pause stands only between pieces, so that the runner is likely to read them separately.
    // No pieces give an empty script, which writes nothing and exits with 0.
    return commands.join(QStringLiteral("\nsleep 0.1\n"));
}

// Gone, or ended and waiting to be reaped.
bool processHasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process that is gone has no entry to open, so failing to open counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The name stands in parentheses and may hold spaces or a ')' itself, so the search is for the
    // last one. "4242 (sh) S 1 ..." leaves "S 1 ...", with the state letter in front.
    const QByteArray afterName = fields.mid(fields.lastIndexOf(')') + 1).trimmed();
    // Z is a zombie whose parent has not reaped it yet, X a dead process. Neither runs code any
    // more.
    return afterName.startsWith('Z') || afterName.startsWith('X');
}

// cleanPath folds the "..": a program in /b/bin gives /b/libexec/frameloom/ffprobe. The tests
// compare strings, so the locator has to return the same folded form.
QString expectedResourcePath(const QString& name)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../libexec/frameloom/" + name);
}

// Prints "started", then runs for 30 seconds unless ended.
const QString longRunningBody = QStringLiteral(
    "printf 'started\\n' >&2\n"
    "i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done\n"
    "printf 'finished\\n' >&2");

} // namespace

// Qt Test calls the private slots in the order they are declared, which is what keeps the locator
// test first. A slot ending in _data fills the rows for the slot of the same name, which then runs
// once per row.
class ProcessRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // First, while nothing has asked the locator yet.
    void locatorResolvesOnceForConcurrentCallers();
    void locatorUsesResourceFolder();
    void overriddenToolPathsLastUntilCleared();

    void streamedLinesAreSplitOnCarriageReturnAndLineFeed_data();
    void streamedLinesAreSplitOnCarriageReturnAndLineFeed();
    void streamedRunDiscardsStandardOutput();

    void capturedRunReturnsBothStreams();
    void capturedRunDrainsLargeOutputOnBothPipes();
    void capturedTextMustBeValidUtf8_data();
    void capturedTextMustBeValidUtf8();

    void exitCodeIsReturned_data();
    void exitCodeIsReturned();
    void toolEndedBySignalCrashed();

    void toolThatCannotStartSaysWhy_data();
    void toolThatCannotStartSaysWhy();

    void stopEndsStreamedTool_data();
    void stopEndsStreamedTool();
    void stopEndsCapturedTool();
    void silentToolIsEndedAsMakingNoProgress();
    void toolEndsWhenProgramIsKilled();
    void quietToolWritingItsOutputMakesProgress_data();
    void quietToolWritingItsOutputMakesProgress();
    void toolStuckInItsStorageIsLetGo_data();
    void toolStuckInItsStorageIsLetGo();
    void handedFolderIsTheToolsAlone_data();
    void handedFolderIsTheToolsAlone();

private:
    QString tool(const QString& body);

    QTemporaryDir m_dir;
    // Numbers the scripts, and through them the output files of the quiet-tool test.
    int m_toolCount = 0;
};

void ProcessRunnerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Counts up before naming, so the first script is tool1 and no call overwrites a script made by an
// earlier one.
QString ProcessRunnerTest::tool(const QString& body)
{
    return writeFakeTool(m_dir.path(), QStringLiteral("tool%1").arg(++m_toolCount), body);
}

void ProcessRunnerTest::locatorResolvesOnceForConcurrentCallers()
{
    constexpr int callers = 8;
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed and nothing is reallocated under them.
    std::vector<QString> paths(callers);
    std::latch ready(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            // Holds each thread until all eight have arrived, so that their calls to the locator
            // fall as close together as possible.
            ready.arrive_and_wait();
            paths[i] = FFmpegLocator::ffprobePath();
        });
    }
    // The paths may be read only after the joins, which also make the threads' writes visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& path : paths)
        QCOMPARE(path, expectedResourcePath("ffprobe"));
}

void ProcessRunnerTest::locatorUsesResourceFolder()
{
    QCOMPARE(FFmpegLocator::ffmpegPath(), expectedResourcePath("ffmpeg"));
    QCOMPARE(FFmpegLocator::ffprobePath(), expectedResourcePath("ffprobe"));
    QCOMPARE(FFmpegLocator::overlayFontPath(), expectedResourcePath("DejaVuSansMono.ttf"));
    QVERIFY(QFileInfo(FFmpegLocator::overlayFontPath()).isFile());

    // The build's resource folder holds working tools.
    const ToolRun probe = ProcessRunner::run(FFmpegLocator::ffprobePath(), {"-version"});
    // Checked before the text, so a tool that fails to run is told apart from one that prints
    // something else.
    QVERIFY(probe.succeeded());
    QVERIFY2(probe.stdoutText.startsWith("ffprobe version"), qPrintable(probe.stdoutText));
    const ToolRun encoder = ProcessRunner::run(FFmpegLocator::ffmpegPath(), {"-version"});
    QVERIFY(encoder.succeeded());
    QVERIFY2(encoder.stdoutText.startsWith("ffmpeg version"), qPrintable(encoder.stdoutText));
}

void ProcessRunnerTest::overriddenToolPathsLastUntilCleared()
{
    // The folder "missing" is never created, so starting this path has to fail, and the problem
    // text has to name it.
    const QString missing = m_dir.filePath("missing/ffmpeg");
    FFmpegLocator::overrideToolPathsForTesting(missing, "/fake/ffprobe");
    QCOMPARE(FFmpegLocator::ffmpegPath(), missing);
    QCOMPARE(FFmpegLocator::ffprobePath(), QString("/fake/ffprobe"));
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffmpegPath(), {"-version"});
    QCOMPARE(run.ending, ToolRun::Ending::couldNotStart);
    QVERIFY2(run.problem().contains(missing), qPrintable(run.problem()));

    // The two overrides are independent: a null path gives ffmpeg back its resource path while
    // ffprobe stays overridden.
    FFmpegLocator::overrideToolPathsForTesting(QString(), "/fake/ffprobe");
    QCOMPARE(FFmpegLocator::ffmpegPath(), expectedResourcePath("ffmpeg"));
    QCOMPARE(FFmpegLocator::ffprobePath(), QString("/fake/ffprobe"));

    // Clears both, so no override is left for the tests that follow.
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    QCOMPARE(FFmpegLocator::ffprobePath(), expectedResourcePath("ffprobe"));
}

void ProcessRunnerTest::streamedLinesAreSplitOnCarriageReturnAndLineFeed_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");

    // "c" has no terminator after it when the tool ends, so it is not delivered.
    QTest::newRow("carriage return, line feed, unterminated end")
        << QList<QByteArray>{"a\rb\nc"} << QStringList{"a", "b"};
    // The carriage return ends "x" at once. The line feed then ends an empty line, which is
    // dropped.
    QTest::newRow("CR LF ends one line, the empty one is dropped")
        << QList<QByteArray>{"x\r\ny\n"} << QStringList{"x", "y"};
    // Same result when the pair arrives in two reads, so a line need not wait to see what follows
    // its carriage return.
    QTest::newRow("CR LF split between pieces")
        << QList<QByteArray>{"x\r", "\ny\n"} << QStringList{"x", "y"};
    // Bytes without a terminator must be kept from one read to the next: three pieces, one line.
    QTest::newRow("one line in several pieces")
        << QList<QByteArray>{"frame=  12 ", "time=00:00:0", "1.50 speed=2.0x\r"}
        << QStringList{"frame=  12 time=00:00:01.50 speed=2.0x"};
    QTest::newRow("progress rewritten in place")
        << QList<QByteArray>{"time=1\rtime=2\rtime=3\r"} << QStringList{"time=1", "time=2", "time=3"};
    QTest::newRow("empty lines dropped") << QList<QByteArray>{"\n\r\n\rz\n"} << QStringList{"z"};
    // The bytes ff and fe never occur in UTF-8. They cost the whole line, "bad " included, but not
    // the run.
    QTest::newRow("invalid UTF-8 line dropped, next one kept")
        << QList<QByteArray>{"bad \xff\xfe\n", "good\n"} << QStringList{"good"};
    // c3 a9 is one character. Decoding each read by itself would break it, so bytes have to be
    // joined into a line before they are decoded.
    QTest::newRow("character split between pieces")
        << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QString::fromUtf8("caf\xc3\xa9")};
    QTest::newRow("nothing written") << QList<QByteArray>{} << QStringList{};
}

void ProcessRunnerTest::streamedLinesAreSplitOnCarriageReturnAndLineFeed()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    ToolRun run;
    QCOMPARE(streamedLines(tool(piecesToStderr(pieces)), &run), lines);
    // Rules out a script that failed early as the reason for missing lines.
    QVERIFY(run.succeeded());
}

void ProcessRunnerTest::streamedRunDiscardsStandardOutput()
{
    // The script reaches "done" only once head has written its 4,000,000 bytes. A pipe nobody
    // reads would fill long before that and block it.
    const QString noisy = tool("head -c 4000000 /dev/zero\nprintf 'done\\n' >&2");
    QCOMPARE(streamedLines(noisy), QStringList{"done"});
}

void ProcessRunnerTest::capturedRunReturnsBothStreams()
{
    // The shell's printf repeats its format for each argument, so a '|' follows each one. The last
    // argument is empty and shows up as the second of the two closing bars.
    const ToolRun result =
        ProcessRunner::run(tool("printf 'out\\nsecond' \nprintf 'err\\r\\n' >&2\nprintf '%s|' \"$@\""),
                           {"a b", "'quoted'", "$HOME", ""});
    QVERIFY(result.succeeded());
    // Arguments reach the tool as they are: no shell splits or expands them.
    QCOMPARE(result.stdoutText, QString("out\nseconda b|'quoted'|$HOME||"));
    // Captured text keeps its CR LF as written. Only streamed output is split into lines.
    QCOMPARE(result.stderrText, QString("err\r\n"));
}

void ProcessRunnerTest::capturedRunDrainsLargeOutputOnBothPipes()
{
    // Each stream alone is far beyond a pipe's capacity; reading one to its end
    // before the other would stall the tool.
    const ToolRun result = ProcessRunner::run(
        tool("head -c 4000000 /dev/zero | tr '\\0' e >&2\n"
             "head -c 3000000 /dev/zero | tr '\\0' o\n"
             "printf 'end' >&2"),
        {});
    QVERIFY(result.succeeded());
    // 4,000,000 times "e" plus the three letters of "end".
    QCOMPARE(result.stderrText.size(), 4000003);
    QVERIFY(result.stderrText.endsWith("eeeend"));
    QCOMPARE(result.stdoutText.size(), 3000000);
    // As many "o" as there are characters: nothing from the other stream was mixed in.
    QCOMPARE(result.stdoutText.count(u'o'), 3000000);
}

void ProcessRunnerTest::capturedTextMustBeValidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("valid multi-byte") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93\n") << QString::fromUtf8("caf\xc3\xa9 \xe2\x9c\x93\n");
    // One bad byte voids the whole text, including the good part before and after it. QString
    // compares null and empty as equal, so either passes.
    QTest::newRow("invalid byte") << QByteArray("ok \xff ok") << QString();
    // c3 opens a two-byte character whose second byte never comes. At the end of the output this
    // is an error, not something to wait for.
    QTest::newRow("sequence cut off at the end") << QByteArray("ok \xc3") << QString();
    // These bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString();
    // A two-byte spelling of '/', which has to be written as the single byte 2f.
    QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf") << QString();
}

void ProcessRunnerTest::capturedTextMustBeValidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Both streams get the same bytes, so both are held to the same rule.
    const ToolRun result =
        ProcessRunner::run(tool(shellPrintf(bytes) + "\n" + shellPrintf(bytes) + " >&2"), {});
    QCOMPARE(result.stdoutText, text);
    QCOMPARE(result.stderrText, text);
}

void ProcessRunnerTest::exitCodeIsReturned_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("success") << 0;
    QTest::newRow("failure 3") << 3;
    // 255 is the highest code a process can exit with, as only eight bits are passed on.
    QTest::newRow("failure 255") << 255;
}

void ProcessRunnerTest::exitCodeIsReturned()
{
    QFETCH(int, code);
    const QString exiting = tool(QStringLiteral("printf 'last\\n' >&2\nexit %1").arg(code));
    const ToolRun captured = ProcessRunner::run(exiting, {});
    // A failing code is still an ordinary ending. Only exitCode and succeeded() tell it from
    // success.
    QCOMPARE(captured.ending, ToolRun::Ending::exited);
    QCOMPARE(captured.exitCode, code);
    QCOMPARE(captured.succeeded(), code == 0);
    ToolRun streamed;
    // The line printed before the exit has to arrive even when the tool then fails.
    QCOMPARE(streamedLines(exiting, &streamed), QStringList{"last"});
    QCOMPARE(streamed.ending, ToolRun::Ending::exited);
    QCOMPARE(streamed.exitCode, code);
}

void ProcessRunnerTest::toolEndedBySignalCrashed()
{
    // $$ is the script's own process id, and SIGKILL cannot be trapped, so the shell dies by the
    // signal without an exit code of its own.
    const QString crashing = tool("kill -KILL $$");
    const ToolRun captured = ProcessRunner::run(crashing, {});
    QCOMPARE(captured.ending, ToolRun::Ending::crashed);
    QVERIFY(!captured.succeeded());
    ToolRun streamed;
    streamedLines(crashing, &streamed);
    QCOMPARE(streamed.ending, ToolRun::Ending::crashed);
}

void ProcessRunnerTest::toolThatCannotStartSaysWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reason");

    QTest::newRow("missing") << m_dir.filePath("no-such-tool") << ENOENT;
    // A script that would run and print "ran" if it had the execute permission, so its mode is the
    // only thing in the way.
    const QString plainFile = m_dir.filePath("not-executable");
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf 'ran\\n' >&2\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QTest::newRow("not executable") << plainFile << EACCES;
    // A folder can have its execute bits set, yet executing one still fails with EACCES.
    QTest::newRow("folder") << m_dir.path() << EACCES;
}

void ProcessRunnerTest::toolThatCannotStartSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(int, reason);
    // Both values go in with one arg() call, so a "%2" inside the path would not be replaced.
    // strerror answers in the locale's encoding, hence fromLocal8Bit.
    const QString expected = QStringLiteral("Cannot start %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(reason)));

    const ToolRun captured = ProcessRunner::run(path, {});
    QCOMPARE(captured.ending, ToolRun::Ending::couldNotStart);
    QCOMPARE(captured.problem(), expected);

    // Nothing ran, so the callback must not be called, not even to pass on the problem.
    bool lineDelivered = false;
    const ToolRun streamed = ProcessRunner::runStreaming(path, {}, [&](const QString&) { lineDelivered = true; });
    QCOMPARE(streamed.ending, ToolRun::Ending::couldNotStart);
    QCOMPARE(streamed.problem(), expected);
    QVERIFY(!lineDelivered);
}

void ProcessRunnerTest::stopEndsStreamedTool_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("ends on terminate") << longRunningBody;
    // An ignored signal stays ignored in the programs a shell starts, so neither the script nor
    // its sleep reacts to TERM. Only the harder kill ends this row.
    QTest::newRow("ignores terminate, is killed") << QString("trap '' TERM\n" + longRunningBody);
}

void ProcessRunnerTest::stopEndsStreamedTool()
{
    QFETCH(QString, body);
    StopToken stop;
    QStringList lines;
    const ToolRun run = ProcessRunner::runStreaming(
        tool(body), {},
        [&](const QString& line) {
            lines << line;
            // Asking from inside the callback proves that the tool is running by then. It also
            // means the runner has to notice a request made while it is delivering a line.
            stop.requestStop();
        },
        &stop);
    QCOMPARE(run.ending, ToolRun::Ending::stopped);
    QVERIFY(!run.succeeded());
    // "finished" comes about 30 seconds after "started", so seeing it here would mean the tool ran
    // to its end.
    QCOMPARE(lines, QStringList{"started"});
}

void ProcessRunnerTest::stopEndsCapturedTool()
{
    StopToken stop;
    // The request is already there when the run begins, and still has to end it as stopped.
    // Whether "started" was printed by then is left open, so only "finished" is ruled out below.
    stop.requestStop();
    const ToolRun result = ProcessRunner::run(tool(longRunningBody), {}, &stop);
    QCOMPARE(result.ending, ToolRun::Ending::stopped);
    QVERIFY(!result.stderrText.contains("finished"));
}

void ProcessRunnerTest::silentToolIsEndedAsMakingNoProgress()
{
    // Talks for a while, then falls silent for good, as a tool blocked on a
    // FIFO or a dead network mount would.
    const QString talker = tool("printf 'one\\n' >&2\nsleep 0.5\nprintf 'two\\n' >&2\nexec sleep 30");
    // One second lies between the script's two silences: the half-second pause has to be survived,
    // the 30-second sleep has to end the run.
    ProcessRunner::setStallSecondsForTesting(1);
    ToolRun streamed;
    const QStringList lines = streamedLines(talker, &streamed);
    const ToolRun captured = ProcessRunner::run(talker, {});
    // Set back before the checks, because a failed QCOMPARE leaves the function at once and would
    // pass the short limit on to later tests.
    ProcessRunner::setStallSecondsForTesting(60);
    QCOMPARE(lines, (QStringList{"one", "two"}));
    QCOMPARE(streamed.ending, ToolRun::Ending::madeNoProgress);
    QCOMPARE(captured.ending, ToolRun::Ending::madeNoProgress);
    // What was written before the silence is kept although the run was cut off.
    QCOMPARE(captured.stderrText, QString("one\ntwo\n"));
    QVERIFY(!streamed.problem().isEmpty());
}

void ProcessRunnerTest::toolEndsWhenProgramIsKilled()
{
    const QString pidFile = m_dir.filePath("tool.pid");
    // exec replaces the shell but keeps its process id, so the number in the file is also that of
    // the sleep.
    const QString sleeper = tool(QStringLiteral("printf '%s' $$ > '%1'\nexec sleep 30").arg(pidFile));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(runToolVariable, sleeper);
    program.setProcessEnvironment(environment);
    // Starts this same test program again. Its main finds the variable and runs the sleeper
    // instead of the tests.
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());

    // Waits for content, not just for the file: the shell creates it before printf has written the
    // number.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 10000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 toolPid = file.readAll().toLongLong();
    QVERIFY(toolPid > 0);
    // Without this check, a tool that had already ended by itself would pass the last one.
    QVERIFY(!processHasEnded(toolPid));

    // SIGKILL leaves the program no chance to end its tool, so the tool has to end without the
    // program's help.
    program.kill();
    QVERIFY(program.waitForFinished());
    // The wait is shorter than the tool's 30-second sleep, so a tool that merely ran out is not
    // taken for one that was ended.
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(toolPid), 10000);
}

void ProcessRunnerTest::quietToolWritingItsOutputMakesProgress_data()
{
    // A copy or a fast-start pass on slow storage prints nothing for a long
    // while; its output file shows it is at work.
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<ToolRun::Ending>("ending");
    // Twelve writes, a quarter of a second apart, take about three seconds. That is well past the
    // one-second limit, while each gap stays inside it.
    const QString growing = "for i in $(seq 12); do printf x >> \"$1\"; sleep 0.25; done";
    // dd puts "y" over the second byte without truncating, so the file stays four bytes long
    // ("xyxx") and only its modification time moves. Watching the size alone would end this tool.
    const QString rewritten = "printf xxxx > \"$1\"\n"
                              "for i in $(seq 12); do printf y | dd of=\"$1\" bs=1 seek=1 conv=notrunc 2>/dev/null; "
                              "sleep 0.25; done";
    QTest::newRow("growing, captured") << growing << false << ToolRun::Ending::exited;
    QTest::newRow("growing, streamed") << growing << true << ToolRun::Ending::exited;
    QTest::newRow("rewritten in place") << rewritten << false << ToolRun::Ending::exited;
    // One write buys time only once: with nothing after it, the limit applies again.
    QTest::newRow("not written") << QString("printf x > \"$1\"\nexec sleep 30") << false
                                 << ToolRun::Ending::madeNoProgress;
}

void ProcessRunnerTest::quietToolWritingItsOutputMakesProgress()
{
    QFETCH(QString, body);
    QFETCH(bool, streamed);
    QFETCH(ToolRun::Ending, ending);
    // Takes the count before tool() raises it. The names still differ, as each row makes one
    // script.
    const QString output = m_dir.filePath(QStringLiteral("output%1").arg(m_toolCount));
    const QString writer = tool(body);
    ProcessRunner::setStallSecondsForTesting(1);
    // The output path is passed twice: in the argument list for the script to write to, and on its
    // own for the runner to watch.
    const ToolRun run = streamed
        ? ProcessRunner::runStreaming(writer, {output}, [](const QString&) {}, nullptr, output)
        : ProcessRunner::run(writer, {output}, nullptr, output);
    ProcessRunner::setStallSecondsForTesting(60);
    QCOMPARE(run.ending, ending);
    if (ending == ToolRun::Ending::exited)
        QCOMPARE(run.exitCode, 0);
}

void ProcessRunnerTest::toolStuckInItsStorageIsLetGo_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("silent") << false;
    QTest::newRow("stopped") << true;
}

void ProcessRunnerTest::toolStuckInItsStorageIsLetGo()
{
    QFETCH(bool, stopped);
    StuckStorage storage;
    // Where such storage cannot be set up, the row is skipped with the reason instead of failing.
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable() + ": a tool stuck in its storage cannot be made"));

    // Reads its file, then hangs in uninterruptible sleep when it closes it.
    const QString reader = tool(QStringLiteral("exec cat '%1'").arg(storage.stuckFile()));
    // Only one cause may end each run: a one-second stall limit in the silent row, or the stop
    // request in the other, where 60 seconds keep the stall limit out of the way.
    ProcessRunner::setStallSecondsForTesting(stopped ? 60 : 1);
    // A process in uninterruptible sleep does not die even from SIGKILL, so the runner waits out
    // this grace before letting go. One second keeps the test short.
    ProcessRunner::setKillGraceMillisecondsForTesting(1000);
    StopToken stop;
    // Started in both rows so that the join below fits both. In the silent row it returns at once.
    std::thread stopper([&stop, stopped] {
        if (!stopped)
            return;
        // Gives cat time to print the file and reach the close that hangs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        stop.requestStop();
    });
    QElapsedTimer waited;
    waited.start();
    const ToolRun run = ProcessRunner::run(reader, {}, &stop);
    const qint64 milliseconds = waited.elapsed();
    // Joined while stop still exists, as the thread holds a reference to it.
    stopper.join();
    ProcessRunner::setStallSecondsForTesting(60);
    ProcessRunner::setKillGraceMillisecondsForTesting(10000);

    // Ending the storage frees the reader, and the mount goes.
    storage.release();

    // The same ending in both rows: that the tool could not be ended outweighs why it was to be
    // ended.
    QCOMPARE(run.ending, ToolRun::Ending::didNotEnd);
    QCOMPARE(run.problem(), QString("the tool did not end: storage not responding"));
    // The text read before the hang is still returned.
    QCOMPARE(run.stdoutText, QString("frames\n"));
    // About one second until the cause and one of grace. The rest is room for a slow machine.
    QVERIFY2(milliseconds < 15000, qPrintable(QString::number(milliseconds)));
}

void ProcessRunnerTest::handedFolderIsTheToolsAlone_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::newRow("captured") << false;
    QTest::newRow("streamed") << true;
}

void ProcessRunnerTest::handedFolderIsTheToolsAlone()
{
    // Two jobs' folders open at once: each tool reaches the one it was handed
    // under the program's number for it, and not the other.
    QFETCH(bool, streamed);
    for (const QString name : {"handed", "other"}) {
        QVERIFY(QDir(m_dir.path()).mkpath(name));
        QFile note(m_dir.filePath(name + "/note"));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write(name.toUtf8()) > 0);
    }
    // With O_CLOEXEC a started program does not inherit the descriptor by itself, so it reaches
    // the tool only if the runner hands it on.
    FileDescriptor handed(::open(QFile::encodeName(m_dir.filePath("handed")).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor other(::open(QFile::encodeName(m_dir.filePath("other")).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(handed.isOpen() && other.isOpen());
    // The script's exit code is the result of the whole condition: the first folder's note reads
    // "handed", and the second path is no folder.
    const QString reader = tool("[ \"$(cat \"$1/note\")\" = handed ] && [ ! -d \"$2\" ]");
    // /proc/self is whichever process opens the path, here the tool. The path works there only if
    // the tool holds the folder under the same number as the program.
    const QStringList paths{QStringLiteral("/proc/self/fd/%1").arg(handed.get()),
                            QStringLiteral("/proc/self/fd/%1").arg(other.get())};
    const ToolRun run = streamed
        ? ProcessRunner::runStreaming(reader, paths, [](const QString&) {}, nullptr, QString(), handed.get())
        : ProcessRunner::run(reader, paths, nullptr, QString(), handed.get());
    QVERIFY(run.succeeded());
    // The program's own descriptor stays closed on exec for every other tool.
    QCOMPARE(::fcntl(handed.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    // Checked before any test is set up. The caller gets the tool's exit code, and no test runs.
    if (qEnvironmentVariableIsSet(runToolVariable))
        return ProcessRunner::runStreaming(qEnvironmentVariable(runToolVariable), {}, [](const QString&) {}).exitCode;
    ProcessRunnerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processrunner.moc"
