/*
 * Runs the built command-line program as a child process, much as a shell, a script or a scheduler
 * would, and judges it from outside: exit status, both output streams, proxies and manifest. A
 * test copies or makes sources in a folder of its own, starts the program there, and either waits
 * for its end or reads its JSON lines up to a certain event in order to act in the middle of a
 * run. Where timing matters, the program is copied into a private tree whose ffmpeg or ffprobe is
 * a slowed script. Output read early is consumed, so those tests join it to the rest before
 * parsing. The source clips are made once, before the first test, and shared.
 */
#include "CliProcess.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "SshfsStandIn.h"
#include "TestEnvironment.h"

#include "engine/QualityPreset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CliProcess;
using namespace RunnerFixtures;

namespace {

// The path comes from a build definition that must be a string literal, since QStringLiteral takes
// nothing else. The tests' own copies of the program take their tools from the tree around this
// path.
const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);
// Compared byte for byte: a usage error must end standard error with exactly this text, and --help
// must begin with it. Any change to the program's usage text has to be made here too.
const QByteArray usageLine =
    "Usage: frameloom-cli [--preset standard|smaller|tiny] [-o DIR] [-r] [--no-burn-in] [--jobs N] [--json]\n"
    "                     [--no-wait] [--] PATH...\n"
    "       frameloom-cli --list [-0] [--json] [-o DIR] [-r] [--] PATH...\n"
    "       frameloom-cli --plan [--preset ...] [-o DIR] [--no-burn-in] [--jobs N] [--json] SRC\n"
    "       frameloom-cli --run-step PLAN N | --join PLAN | --abandon PLAN [--json]\n";
// Nine columns, which the tests also address by position: 0 is the source's name, 1 the proxy's, 7
// the status, and the time comes last. Moving a column breaks recordsOf() and
// shiftLastLoggedTime() as well as the comparison with this header.
const QByteArray manifestHeader = "source_filename,proxy_filename,source_timecode,frame_rate,duration_seconds,"
                                  "audio_channels,file_date,status,processed_at";

// For tests that act while the program runs: it returns without waiting for the end, and the
// caller keeps the process to read from, signal and finish. Another programPath lets a copy with a
// slowed tool take the place of the real program.
void startCli(QProcess& process, const QStringList& arguments, const QString& workingFolder,
              const QString& programPath = program)
{
    CliProcess::start(process, programPath, arguments, workingFolder, headlessEnvironment());
}

// For tests that need only the result: it blocks until the program is over and hands back exit
// code and both streams. Relative paths among the arguments are resolved by the program against
// workingFolder.
Finished runCli(const QStringList& arguments, const QString& workingFolder)
{
    return CliProcess::run(program, arguments, workingFolder, headlessEnvironment());
}

// The program under a pseudo-terminal of 100 columns; both its streams go there.
Finished runUnderTerminal(const QStringList& arguments, const QString& workingFolder)
{
    // Everything the child needs is built before the fork, so that between fork and exec it has
    // only system calls left to make. Allocating memory there could hang on a lock that another
    // thread held at the moment of the fork.
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> argumentBytes{path};
    for (const QString& argument : arguments)
        argumentBytes.append(QFile::encodeName(argument));
    // The pointers lead into the byte arrays of argumentBytes, so they are collected only once
    // that list is complete, and the list must stay alive and unchanged until execve. The same
    // holds for envp and environmentBytes below.
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    // execve finds the end of both arrays by a null pointer, not by a count.
    argv.push_back(nullptr);
    QList<QByteArray> environmentBytes;
    for (const QString& entry : headlessEnvironment().toStringList())
        environmentBytes.append(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);

    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    int terminal = -1;
    // forkpty returns twice: 0 in the child, whose input, output and error are now the terminal,
    // and the child's pid here. As both streams arrive through one descriptor, the result's err
    // stays empty and all text is in out.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0)
        return {};
    if (pid == 0) {
        // The program starts only if the folder could be entered, so it can't run in the wrong
        // place. If either call fails, 127 is the shell's usual status for a command that could
        // not be run.
        if (chdir(folder.constData()) == 0)
            execve(path.constData(), argv.data(), envp.data());
        // _exit rather than exit: the child is a copy of the test process, and exit would run that
        // process's cleanup handlers and flush its buffered output a second time.
        _exit(127);
    }
    Finished finished;
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired()) {
        // Waiting in slices of one second lets the loop look at its deadline even when the program
        // prints nothing. A timeout and an interrupted poll both give 0 or less and simply lead to
        // the next turn.
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        // The terminal reports an error once the program and its children closed it.
        if (count <= 0)
            break;
        finished.out.append(buffer, count);
    }
    // Closed before the wait: if the deadline passed with the program still running, losing the
    // terminal sends it a hang-up, so that waitpid has an end to collect.
    close(terminal);
    int status = 0;
    // Only a normal exit sets the code. A program killed by a signal leaves the default value of
    // Finished in place.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        finished.exitCode = WEXITSTATUS(status);
    return finished;
}

QList<QByteArray> linesOf(QByteArray output)
{
    // The final newline ends the last line and starts no new one: "a\nb\n" gives two lines, not
    // three. Empty output is handled apart because split() would return a list with one empty
    // entry, and the tests count lines.
    if (output.endsWith('\n'))
        output.chop(1);
    return output.isEmpty() ? QList<QByteArray>() : output.split('\n');
}

// The event names of one source's events, in order.
QStringList eventsOf(const QList<QJsonObject>& events, const QString& source)
{
    QStringList names;
    // The source is matched as a whole string, so callers pass the full path even where the
    // program was given a relative one. Events without a source, such as the summary, read as an
    // empty string here and match no path.
    for (const QJsonObject& event : events) {
        if (event.value("source").toString() == source)
            names.append(event.value("event").toString());
    }
    return names;
}

// What a running --json program printed up to its first progress event:
// its encode is under way by then. Stops early when the program ends.
// What the program writes until it has written needle, or ends.
QByteArray outputUntil(QProcess& cli, const QByteArray& needle)
{
    // The bytes returned are taken out of the process for good, and may run on past needle. A
    // caller that wants all events must put them in front of what it reads later. It must also
    // look for needle itself, because the end of the program or the 60-second limit returns
    // without it.
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    // Each wait lasts at most a second, so an ended program or a passed deadline is noticed soon.
    // What has arrived is added before the conditions are looked at again, so needle is found even
    // across two reads.
    while (!out.contains(needle) && cli.state() == QProcess::Running && !deadline.hasExpired()) {
        cli.waitForReadyRead(1000);
        out += cli.readAllStandardOutput();
    }
    return out;
}

QByteArray outputUntilProgress(QProcess& cli)
{
    return outputUntil(cli, "\"event\":\"progress\"");
}

bool hasControlCharacters(const QByteArray& output)
{
    for (const char byte : output) {
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would count as -61, fall
        // below 0x20 and make any accented file name look like a control character. Newline is the
        // one exception, so a carriage return or an escape is caught.
        if ((static_cast<unsigned char>(byte) < 0x20 && byte != '\n') || byte == 0x7f)
            return true;
    }
    return false;
}

// A copy of the program in root whose tool (ffmpeg or ffprobe) is a script
// of body; the other tool and the font are the program's own.
QString programWithOwnTool(const QString& root, const QString& tool, const QString& body)
{
    // The tree copies the layout of the real one, bin beside libexec/frameloom, so that the copied
    // program meets the script where it would otherwise meet the real tool.
    const QString tools = QFileInfo(program).absolutePath() + "/../libexec/frameloom";
    const QString ownTools = root + "/libexec/frameloom";
    const QString copy = root + "/bin/frameloom-cli";
    const QString other = tool == "ffmpeg" ? "ffprobe" : "ffmpeg";
    // The order counts: the folders must exist before anything is put into them, and the first
    // failure stops the rest. QFile::copy and QFile::link do not replace an existing file, so root
    // has to be a fresh folder for each copy. The empty string returned on failure is what callers
    // check for.
    if (!QDir().mkpath(root + "/bin") || !QDir().mkpath(ownTools) || !QFile::copy(program, copy)
        || !QFile::link(QFileInfo(tools + "/" + other).canonicalFilePath(), ownTools + "/" + other)
        || !QFile::link(QFileInfo(tools + "/DejaVuSansMono.ttf").canonicalFilePath(), ownTools + "/DejaVuSansMono.ttf"))
        return QString();
    writeFakeTool(ownTools, tool, body);
    return copy;
}

// A copy of the program in a tree of its own whose ffmpeg reads its input at
// the pace of the picture (-re): an encode of a 20-second source takes 20
// seconds, time enough to be caught in the middle. Returns the program's path.
QString programWithSlowEncoder(const QString& root)
{
    // The script is itself called ffmpeg, so it names the real one by its full path. -re stands
    // before the program's own arguments and so applies to the first input among them. exec
    // replaces the shell, which leaves ffmpeg itself as the process the program started and can
    // stop.
    const QString ffmpeg = QFileInfo(QFileInfo(program).absolutePath() + "/../libexec/frameloom/ffmpeg").canonicalFilePath();
    return programWithOwnTool(root, "ffmpeg", QString("exec '%1' -re \"$@\"").arg(ffmpeg));
}

// A copy of the program whose ffprobe waits until the file release exists.
QString programWithHeldProbe(const QString& root, const QString& release)
{
    // The wait is bounded: 600 turns of 0.05 seconds, some 30 seconds. After that the real ffprobe
    // runs even without the file, so a test that fails early leaves no script waiting for ever. A
    // test has to reach its goal within that time.
    const QString ffprobe = QFileInfo(QFileInfo(program).absolutePath() + "/../libexec/frameloom/ffprobe").canonicalFilePath();
    return programWithOwnTool(root, "ffprobe",
                              QString("i=0; while [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                      "exec '%2' \"$@\"")
                                  .arg(release, ffprobe));
}

// The process group of a running process, from /proc/<pid>/stat; -1 when gone.
qint64 processGroup(qint64 pid)
{
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Counted from behind the name, the fields are state, parent and group. For "42 (a) b) S 1 42
    // 0" the text after the last ')' and its space is "S 1 42 0", and index 2 gives 42. An empty
    // read splits into a single empty field and so gives -1.
    return fields.size() > 2 ? fields.at(2).toLongLong() : -1;
}

QString settingsFile()
{
    // Built by hand rather than asked of QSettings, so that presetForOneRun() can compare the
    // bytes on disk before and after a run.
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Frameloom/Frameloom.conf";
}

// How many records of folder's manifest are of source; -1 when it is no CSV.
qsizetype recordsOf(const RunFolder& folder, const QString& source)
{
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    if (!manifest)
        return -1;
    // The header needs no special case: its first field is "source_filename", which is no source's
    // name. value(0) gives an empty string for a record without fields, where first() would fail.
    // A source that failed and was then retried counts twice.
    return std::count_if(manifest->cbegin(), manifest->cend(),
                         [&source](const QStringList& record) { return record.value(0) == source; });
}

// The log's last line as a machine whose clock is seconds ahead would have written it.
bool shiftLastLoggedTime(const QString& manifestPath, int seconds)
{
    QByteArray content = readFile(manifestPath);
    // Without a newline at its end the last line may be unfinished, and its time can't be relied
    // on.
    if (!content.endsWith('\n'))
        return false;
    // The time is the last column and holds no comma, so everything behind the last comma of the
    // file is the last record's time. With 3600 seconds a logged T10:00:00 becomes T11:00:00. If
    // only the header is there, "processed_at" is no valid time and the function returns false.
    const qsizetype timeStart = content.lastIndexOf(',') + 1;
    const QDateTime logged =
        QDateTime::fromString(QString::fromLatin1(content.mid(timeStart).trimmed()), Qt::ISODate);
    if (!logged.isValid())
        return false;
    content.replace(timeStart, content.size() - timeStart,
                    logged.addSecs(seconds).toString(Qt::ISODate).toLatin1() + '\n');
    return writeFile(manifestPath, content);
}

int videoWidth(const QString& path)
{
    // Output that is no number becomes 0, which equals no width a test expects, so a proxy that
    // can't be probed fails the comparison.
    return MediaFixtures::probeEntry(path, "stream=width", "v:0").toInt();
}

} // namespace

// Qt Test calls the private slots in the order they are declared, initTestCase() before the
// others. A slot whose name ends in _data fills a table, and the slot of the same name without it
// then runs once for each row. Tests share only the clips and the saved settings; each works in
// folders of its own, so a single test can be run alone.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void plainLinesAndExitStatus();
    void jsonLinesForEveryJobEvent();
    void notesAndKindsReachScripts();
    void jsonSaysWhyARunDidNotStart_data();
    void jsonSaysWhyARunDidNotStart();
    void liveLinesOnlyOnATerminal();
    void presetForOneRun_data();
    void presetForOneRun();
    void burnInCanBeLeftOut_data();
    void burnInCanBeLeftOut();
    void signalStopsTheRun_data();
    void signalStopsTheRun();
    void hangupIgnoredAtTheStartStaysIgnored();
    void outputClosedFromTheStartDoesNothing();
    void outputFolderIsMadeWithItsParents();
    void closedOutputStopsTheRun();
    void waitingTimeAndProxyInJson();
    void severalProcessesOnOneFolder();
    void retryOnceTheFailingRunEnded_data();
    void retryOnceTheFailingRunEnded();
    void failureStandsWhileItsRunGoesOn();
    void failureOfAProcessWaitedForStandsOnceItEnded();
    void noWaitLeavesAHeldSourceToItsHolder();
    void proxyOfALowRateSourceIsNoLarger();
    void locksThatStayOnThisMachineAreSaidOnce_data();
    void locksThatStayOnThisMachineAreSaidOnce();

private:
    // Only builds the path; the clip must have been made by initTestCase(). Tests copy it into
    // their own folder first, so proxies and manifests don't pile up beside the shared clips.
    QString clip(const QString& name) const { return m_clips.filePath(name); }

    // Removed with its contents when the test object goes at the end of main().
    QTemporaryDir m_clips;
};

void CliTest::initTestCase()
{
    // The smallest proxies encode fastest; tests that need another preset choose it.
    QualityPresets::setSaved(QualityPreset::tiny);
    // Several tests count 15 frames in the proxy of this clip, so its length can't be changed
    // alone. If a check in this slot fails, Qt Test runs none of the tests, as they would have no
    // sources.
    QVERIFY(makeClip(clip("short.mov"), 3));
    MediaFixtures::SourceRecipe black;
    black.fileName = "black.mov";
    // An all-black picture lets burnInCanBeLeftOut() tell drawn text from the picture by
    // brightness alone.
    black.picture = "color=c=black";
    QVERIFY(!MediaFixtures::makeSource(m_clips.path(), black).isEmpty());
    // Wider than every preset: a narrower source keeps its own width.
    MediaFixtures::SourceRecipe wide;
    wide.fileName = "wide.mov";
    // 1280 is above the 960 and 720 that presetForOneRun() expects, so the proxy's width shows
    // which preset was used. Five frames a second keep the larger picture cheap to encode.
    wide.size = QSize(1280, 720);
    wide.rate = "5";
    QVERIFY(!MediaFixtures::makeSource(m_clips.path(), wide).isEmpty());
}

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // The rows hold only the part of the message that differs; the test puts the program's name
    // before it and the usage text behind it.
    QTest::newRow("nothing given") << QStringList() << QByteArray("no file or folder given");
    QTest::newRow("unknown option") << QStringList{"--fast", "A001.MOV"} << QByteArray("unknown option '--fast'");
    QTest::newRow("unknown preset") << QStringList{"--preset", "huge", "A001.MOV"}
                                    << QByteArray("unknown preset 'huge' (standard, smaller or tiny)");
    QTest::newRow("a path that does not exist, beside one that does")
        << QStringList{"A001.MOV", "Card 2/A002.MOV"} << QByteArray("no such file or folder: 'Card 2/A002.MOV'");
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    RunFolder folder;
    // A001.MOV really exists, so in the rows that name it the one thing wrong is the option, the
    // preset or the other path. Without it the program could complain about a missing file
    // instead.
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("A001.MOV")));

    const Finished run = runCli(arguments, folder.path());

    QCOMPARE(run.exitCode, 2);
    // The whole of standard error is compared, so one more warning or a second message would fail
    // too. Standard output must stay empty, so that a script reading it takes nothing for a
    // result.
    QCOMPARE(run.err, "frameloom-cli: " + message + '\n' + usageLine);
    QCOMPARE(run.out, QByteArray());
    // Nothing was run, not even for the path that exists.
    QVERIFY(!QFileInfo::exists(folder.outDir()));
}

void CliTest::helpAndVersion()
{
    const Finished help = runCli({"--help"}, QDir::tempPath());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith(usageLine));
    QVERIFY(help.out.contains("--no-burn-in"));
    QCOMPARE(help.err, QByteArray());

    const Finished version = runCli({"--version"}, QDir::tempPath());
    QCOMPARE(version.exitCode, 0);
    // The version, then the tools a run uses.
    const QList<QByteArray> versionLines = linesOf(version.out);
    // Exactly three lines. The '/' expected right after "ffmpeg: " and "ffprobe: " demands
    // absolute paths, and the rest of the path shows that the tools beside the program are meant,
    // not others found on the search path.
    QCOMPARE(versionLines.size(), 3);
    QCOMPARE(versionLines[0], QByteArray("frameloom-cli " FRAMELOOM_VERSION));
    QVERIFY2(versionLines[1].startsWith("ffmpeg: /") && versionLines[1].contains("/libexec/frameloom/ffmpeg (ffmpeg "
                                                                                  "version "),
             versionLines[1].constData());
    QVERIFY2(versionLines[2].startsWith("ffprobe: /") && versionLines[2].endsWith("/libexec/frameloom/ffprobe"),
             versionLines[2].constData());
}

void CliTest::plainLinesAndExitStatus()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("good.mov")));
    QVERIFY(writeFile(folder.path("bad.mov"), "not a movie"));
    QVERIFY(writeFile(folder.path("notes.txt"), "not a video name"));

    // A folder, as a drop of it would.
    const Finished run = runCli({"--preset", "tiny", "."}, folder.path());

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(!hasControlCharacters(run.out), run.out.constData());
    const QList<QByteArray> lines = linesOf(run.out);
    // Two lines for each of the two videos and one summary; notes.txt gets none. The sources may
    // be worked on at the same time, so their lines can mix, and only the order within one source
    // is checked.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.indexOf("good.mov: started") >= 0);
    QVERIFY(lines.indexOf("good.mov: started") < lines.indexOf("good.mov: done"));
    QVERIFY(lines.indexOf("bad.mov: started") >= 0);
    // A missing line has index -1. As the start is known to be at 0 or later, a missing failure
    // line makes this comparison false too.
    QVERIFY(lines.indexOf("bad.mov: started")
            < lines.indexOf("bad.mov: failed: could not read metadata: not a video file"));
    QCOMPARE(lines.last(), QByteArray("1 done, 1 failed."));
    // The failure's detail, in ffprobe's words, under its line.
    const QList<QByteArray> errorLines = linesOf(run.err);
    QVERIFY2(errorLines.size() >= 2, run.err.constData());
    QCOMPARE(errorLines.first(), QByteArray("bad.mov: failed: could not read metadata: not a video file"));
    QVERIFY(errorLines.at(1).startsWith("    ") && errorLines.at(1).trimmed().size() > 0);
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("good_proxy.mp4")), 15);
    // The header, one record for the source that was done and one for the one that failed.
    QCOMPARE(folder.manifestLines().size(), 3);

    // Nothing failed: exit status 0; an existing proxy is skipped, not made again.
    const Finished again = runCli({folder.path("good.mov")}, folder.path());
    QCOMPARE(again.exitCode, 0);
    // The skipped source still counts as done in the summary, as its proxy is there. That is why a
    // repeated run ends with status 0.
    QCOMPARE(again.out, QByteArray("good.mov: skipped (Already done)\n1 file done.\n"));
    QCOMPARE(again.err, QByteArray());
}

// A source whose timecode no clock can show is made without it, which its
// done line and done event say; a skip has a kind a script can test.
void CliTest::notesAndKindsReachScripts()
{
    RunFolder folder;
    MediaFixtures::SourceRecipe outOfRange;
    outOfRange.rate = "25";
    outOfRange.tags = {{"timecode", "25:61:99:99"}, {"title", "take 3"}};
    QVERIFY(!MediaFixtures::makeSource(folder.path(), outOfRange).isEmpty());
    // Copied before the first run, so the second run finds one source already done and one new one
    // with the same timecode. That single run then gives both a skip and a done event.
    QVERIFY(QFile::copy(folder.path("clip.mov"), folder.path("copy.mov")));

    const Finished plain = runCli({"--preset", "tiny", "clip.mov"}, folder.path());
    QCOMPARE(plain.exitCode, 0);
    const QList<QByteArray> lines = linesOf(plain.out);
    const qsizetype done = lines.indexOf("clip.mov: done");
    QVERIFY2(done >= 0, plain.out.constData());
    // The note must be the line right after its source's done line. value() gives an empty string
    // past the end of the list, so a missing note fails the check instead of reading out of range.
    QVERIFY2(lines.value(done + 1).startsWith("    note: The source's timecode 25:61:99:99 is not a time of day"),
             plain.out.constData());

    const Finished json = runCli({"--json", "--preset", "tiny", "clip.mov", "copy.mov"}, folder.path());
    QCOMPARE(json.exitCode, 0);
    QHash<QString, QJsonObject> ends;
    // A later event of the same name replaces an earlier one. That loses nothing here, as the run
    // is expected to end one source with "skipped" and the other with "done".
    for (const QJsonObject& event : jsonEvents(json.out))
        ends.insert(event.value("event").toString(), event);
    QCOMPARE(ends.value("skipped").value("kind").toString(), QString("already-done"));
    QCOMPARE(ends.value("skipped").value("source").toString(), folder.path("clip.mov"));
    const QJsonArray notes = ends.value("done").value("notes").toArray();
    QCOMPARE(notes.size(), 1);
    QVERIFY(notes.first().toString().contains("25:61:99:99"));
}

void CliTest::jsonSaysWhyARunDidNotStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("usage error") << QStringList{"--json", "--bogus", "a.mov"} << 2 << "unknown option '--bogus'";
    // The faulty option stands before --json, where a parser that stops at the first error has not
    // yet seen that JSON was asked for. The error must come as JSON all the same.
    QTest::newRow("usage error before --json") << QStringList{"--jobs", "0", "--json", "a.mov"} << 2
                                               << "'--jobs' needs a whole number of 1 or more, not '0'";
    QTest::newRow("no video file") << QStringList{"--json", "."} << 3 << "no video file in '.'";
}

// A script that asked for JSON reads every end in JSON, a run that never
// started included.
void CliTest::jsonSaysWhyARunDidNotStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    RunFolder folder;
    const Finished run = runCli(arguments, folder.path());
    QCOMPARE(run.exitCode, exitCode);
    const QList<QJsonObject> events = jsonEvents(run.out);
    // The error event stands alone: no queued events before it and no summary after it. It repeats
    // the exit status, so a reader of the stream need not ask for the process's own.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("event").toString(), QString("error"));
    QCOMPARE(events.first().value("exit_status").toInt(), exitCode);
    QCOMPARE(events.first().value("text").toString(), text);
}

void CliTest::jsonLinesForEveryJobEvent()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("good.mov")));
    QVERIFY(writeFile(folder.path("bad.mov"), "not a movie"));

    const Finished run = runCli({"--json", "--jobs", "1", folder.path("good.mov"), folder.path("bad.mov")}, m_clips.path());

    QCOMPARE(run.exitCode, 1);
    QVERIFY(!hasControlCharacters(run.out));
    const QList<QJsonObject> events = jsonEvents(run.out);
    QVERIFY2(!events.isEmpty(), run.out.constData());

    const QString good = folder.path("good.mov");
    QStringList goodEvents = eventsOf(events, good);
    QCOMPARE(goodEvents.mid(0, 3), QStringList({"queued", "probing", "encoding"}));
    QCOMPARE(goodEvents.last(), QString("done"));
    // Three leading events and the closing "done" are cut off. With seven events, mid(3, 3) leaves
    // the three in between, and all of them have to be "progress".
    const QStringList progressEvents = goodEvents.mid(3, goodEvents.size() - 4);
    QVERIFY(!progressEvents.isEmpty());
    QCOMPARE(progressEvents, QStringList(progressEvents.size(), "progress"));
    double previous = 0.0;
    // One running value serves the whole stream because only good.mov gets as far as encoding. A
    // second source that encoded would start again near 0 and break the rising order.
    for (const QJsonObject& event : events) {
        if (event.value("event") != "progress")
            continue;
        // An event without a number reads as -1, which is below any earlier value and fails the
        // next check.
        const double progress = event.value("progress").toDouble(-1.0);
        QVERIFY(progress >= previous && progress <= 1.0);
        QVERIFY(event.contains("eta_seconds"));
        previous = progress;
    }

    const QString bad = folder.path("bad.mov");
    QCOMPARE(eventsOf(events, bad), QStringList({"queued", "probing", "failed"}));
    for (const QJsonObject& event : events) {
        // The checks inside run only if such an event is found; the comparison of the event names
        // above makes certain that there is one.
        if (event.value("source") == bad && event.value("event") == "failed") {
            QCOMPARE(event.value("reason").toString(), QString("could not read metadata: not a video file"));
            QCOMPARE(event.value("kind").toString(), QString("not-a-video"));
            QVERIFY(!event.value("detail").toString().isEmpty());
        }
    }

    const QJsonObject summary = events.last();
    QCOMPARE(summary.value("event").toString(), QString("summary"));
    QCOMPARE(summary.value("done").toInt(), 1);
    QCOMPARE(summary.value("failed").toInt(), 1);
    QCOMPARE(summary.value("stopped").toInt(), 0);
    QCOMPARE(summary.value("text").toString(), QString("1 done, 1 failed."));
    QCOMPARE(summary.value("exit_status").toInt(), 1);
    // Standard error keeps its plain text under --json, and here names the source by its full
    // path, as the program was started in another folder.
    QVERIFY(run.err.startsWith(bad.toUtf8() + ": failed: could not read metadata: not a video file\n"));
}

void CliTest::liveLinesOnlyOnATerminal()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));

    const Finished run = runUnderTerminal({"clip.mov"}, folder.path());

    QCOMPARE(run.exitCode, 0);
    // The live line is redrawn in place: cursor up, clear to the end of the screen.
    QVERIFY2(run.out.contains("\x1b[1A\r\x1b[J"), run.out.constData());
    QVERIFY(run.out.contains("clip.mov  ["));
    // The program ends its lines with "\n"; the terminal's output processing turns that into
    // "\r\n", which is what is read here.
    QVERIFY(run.out.contains("clip.mov: done\r\n"));
    QVERIFY(run.out.endsWith("1 file done.\r\n"));
    QVERIFY(QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
}

void CliTest::presetForOneRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("width");
    // The window remembers tiny; a farm's output never depends on it.
    QTest::newRow("the window's remembered choice plays no part") << QStringList() << 960;
    QTest::newRow("--preset for this run only") << QStringList{"--preset", "smaller"} << 720;
}

void CliTest::presetForOneRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, width);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("wide.mov"), folder.path("clip.mov")));
    // Saved again here, so the test doesn't lean on what ran before it. The check for "tiny" on
    // disk is needed: if the choice had not reached the file, the run could not have been misled
    // by it and the test would prove nothing.
    QualityPresets::setSaved(QualityPreset::tiny);
    const QByteArray remembered = readFile(settingsFile());
    QVERIFY(remembered.contains("tiny"));

    const Finished run = runCli(arguments << "clip.mov", folder.path());

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(videoWidth(folder.outPath("clip_proxy.mp4")), width);
    // The file must be the same byte for byte, so a preset given for one run does not become the
    // remembered one.
    QCOMPARE(readFile(settingsFile()), remembered);
}

void CliTest::burnInCanBeLeftOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("textDrawn");
    QTest::newRow("burned in") << QStringList() << true;
    QTest::newRow("--no-burn-in") << QStringList{"--no-burn-in"} << false;
}

void CliTest::burnInCanBeLeftOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, textDrawn);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("black.mov"), folder.path("black.mov")));

    const Finished run = runCli(arguments << "--preset" << "tiny" << "black.mov", folder.path());

    QCOMPARE(run.exitCode, 0);
    // The picture is black; any light pixel is text.
    const QString proxy = folder.outPath("black_proxy.mp4");
    const QSize size(videoWidth(proxy), MediaFixtures::probeEntry(proxy, "stream=height", "v:0").toInt());
    // One gray byte for each pixel of frame 0, hence the expected size of width times height.
    const QByteArray frame = MediaFixtures::grayFrames(proxy, QRect(QPoint(0, 0), size), {0});
    QCOMPARE(frame.size(), size.width() * size.height());
    // If probing failed, width and height would both be 0 and an empty frame would match them. The
    // row without text would then pass with no picture looked at.
    QVERIFY(!frame.isEmpty());
    QCOMPARE(MediaFixtures::differingPixels(frame, QByteArray(frame.size(), '\0')) > 0, textDrawn);
}

void CliTest::signalStopsTheRun_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toTheGroup");
    QTest::addColumn<int>("exitCode");
    // A Ctrl-C reaches every process of the terminal's foreground group,
    // the program's children included unless they have a group of their own.
    QTest::newRow("Ctrl-C at the terminal") << int(SIGINT) << true << 130;
    QTest::newRow("SIGTERM from a scheduler") << int(SIGTERM) << false << 143;
    QTest::newRow("SIGHUP from a closed terminal or ssh session") << int(SIGHUP) << false << 129;
}

void CliTest::signalStopsTheRun()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toTheGroup);
    QFETCH(int, exitCode);
    RunFolder folder;
    // Read at the pace of the picture, this source keeps the encoder busy for about 20 seconds, so
    // the signal meets a running encode. With --jobs 1 the second source is still queued then, and
    // the test sees both states stopped.
    QVERIFY(makeClip(folder.path("clip.mov"), 20, 5));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("next.mov")));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());

    QProcess cli;
    startCli(cli, {"--json", "--jobs", "1", "clip.mov", "next.mov"}, folder.path(), slowProgram);
    QVERIFY(cli.waitForStarted());
    // The first progress line: the encode is under way.
    const QByteArray out = outputUntilProgress(cli);
    QVERIFY2(out.contains("\"event\":\"progress\""), out.constData());
    const QList<qint64> tools = processesMentioning(folder.path());
    QVERIFY(!tools.isEmpty());
    const pid_t pid = static_cast<pid_t>(cli.processId());
    // Outside the terminal's group, a Ctrl-C reaches the tools only through
    // the program's stop; ffmpeg reached directly would end its output early,
    // and the encode would fail if that came first.
    for (const qint64 tool : tools)
        QVERIFY(processGroup(tool) != pid);

    // A negative pid addresses the whole process group. It works only if the program leads a group
    // of its own; otherwise kill() fails and so does the comparison.
    QCOMPARE(::kill(toTheGroup ? -pid : pid, signalNumber), 0);
    QVERIFY(cli.waitForFinished(30000));

    // The program must catch the signal, tidy up and exit by itself. Dying from the signal would
    // be reported as a crash exit, whatever the number.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    // The program has waited for its tools: none is left at its exit.
    QCOMPARE(processesMentioning(folder.path()), QList<qint64>());
    QVERIFY(!QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
    QVERIFY(!QFileInfo::exists(folder.outPath("next_proxy.mp4")));
    // At most the header: a stopped source is neither done nor failed and leaves no record, so a
    // later run takes it up afresh.
    QVERIFY(folder.manifestLines().size() <= 1);
    // The early part holds the queued events and the later part the ends; the event lists below
    // need both.
    const QList<QJsonObject> events = jsonEvents(out + cli.readAllStandardOutput());
    QVERIFY(!events.isEmpty());
    QCOMPARE(eventsOf(events, folder.path("clip.mov")).last(), QString("stopped"));
    QCOMPARE(eventsOf(events, folder.path("next.mov")), QStringList({"queued", "stopped"}));
    QCOMPARE(events.last().value("stopped").toInt(), 2);
    QCOMPARE(events.last().value("failed").toInt(), 0);
}

// "nohup frameloom-cli … &": a hang-up the program was started with ignored
// does not stop it when the session that started it goes.
void CliTest::hangupIgnoredAtTheStartStaysIgnored()
{
    RunFolder folder;
    QVERIFY(makeClip(folder.path("clip.mov"), 4, 5));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());

    QProcess cli;
    cli.setProcessEnvironment(headlessEnvironment());
    cli.setWorkingDirectory(folder.path());
    // The shell sets SIGHUP to ignored, and an ignored signal stays ignored across exec. After -c,
    // the first argument becomes $0, here the program, and the others "$@". Because of exec the
    // program keeps the shell's pid, so the signal sent to cli.processId() reaches the program
    // itself.
    cli.start("sh", {"-c", "trap '' HUP; exec \"$0\" \"$@\"", slowProgram, "--json", "clip.mov"});
    QVERIFY(cli.waitForStarted());
    const QByteArray out = outputUntilProgress(cli);
    QVERIFY2(out.contains("\"event\":\"progress\""), out.constData());
    QCOMPARE(::kill(static_cast<pid_t>(cli.processId()), SIGHUP), 0);
    QVERIFY(cli.waitForFinished(60000));

    QCOMPARE(cli.exitCode(), 0);
    const QList<QJsonObject> events = jsonEvents(out + cli.readAllStandardOutput());
    // The last event must be "done": the encode under way when the hang-up came was carried
    // through to its end.
    QCOMPARE(eventsOf(events, folder.path("clip.mov")).last(), QString("done"));
    QVERIFY(QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
}

// ">&-": no one could learn how the run went, so none is made.
void CliTest::outputClosedFromTheStartDoesNothing()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    QProcess cli;
    cli.setProcessEnvironment(headlessEnvironment());
    cli.setWorkingDirectory(folder.path());
    // The shell closes standard output before the program takes its place, so the program starts
    // without descriptor 1. A file it opened next could be given that number, and its output would
    // then land in that file.
    cli.start("sh", {"-c", "exec \"$0\" \"$@\" >&-", program, "clip.mov"});
    QVERIFY(cli.waitForFinished(60000));

    // 128 + 13, the status of a program ended by SIGPIPE, and the same that
    // closedOutputStopsTheRun() expects when the reader goes away later.
    QCOMPARE(cli.exitCode(), 141);
    QCOMPARE(cli.readAllStandardError(), QByteArray("frameloom-cli: standard output is closed; nothing was done\n"));
    QVERIFY(!QFileInfo::exists(folder.outDir()));
}

void CliTest::outputFolderIsMadeWithItsParents()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    const Finished run = runCli({"--preset", "tiny", "-o", "day1/cam a/proxies", "clip.mov"}, folder.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFileInfo::exists(folder.path("day1/cam a/proxies/clip_proxy.mp4")));

    // A file where a parent would go: said so, and nothing is done.
    QVERIFY(writeFile(folder.path("day2"), "a file"));
    // Blocked, the run ends with 1 rather than the 2 of a usage error: the command line was right,
    // the disk was in the way. The message names the folder as it was typed.
    const Finished blocked = runCli({"-o", "day2/proxies", "clip.mov"}, folder.path());
    QCOMPARE(blocked.exitCode, 1);
    QCOMPARE(blocked.err, QByteArray("frameloom-cli: cannot make the folder 'day2/proxies'\n"));
}

void CliTest::closedOutputStopsTheRun()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("a_first.mov")));
    QVERIFY(makeClip(folder.path("b_slow.mov"), 20, 5));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());

    // The reader goes away once the first source is done and the second under
    // way, as "| head" does; the program's status is kept in a file.
    const QString status = tree.filePath("status");
    // The braces keep the program's exit status, which would otherwise be lost, as a pipeline
    // reports that of its last command. echo writes to the file and so does not need the broken
    // pipe. awk leaves only at a progress event that follows a done event, which places the break
    // inside the second encode.
    const QString pipeline = QString("{ \"$0\" \"$@\"; echo $? > '%1'; } | awk '/\"event\":\"done\"/ { done = 1 } "
                                     "done && /\"event\":\"progress\"/ { exit }'")
                                 .arg(status);
    QProcess shell;
    shell.setProcessEnvironment(headlessEnvironment());
    shell.setWorkingDirectory(folder.path());
    shell.start("sh", {"-c", pipeline, slowProgram, "--json", "--jobs", "1", "--preset", "tiny", "a_first.mov",
                       "b_slow.mov"});
    QVERIFY(shell.waitForFinished(120000));
    // The shell creates the status file when it opens it for echo and fills it a moment later. The
    // file is therefore awaited first and its content after that.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(status), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(status).trimmed(), QByteArray::number(128 + SIGPIPE), 30000);

    QCOMPARE(processesMentioning(folder.path()), QList<qint64>());
    // Every proxy whole or absent, every line written, nothing of the work left.
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("a_first_proxy.mp4")), 15);
    QVERIFY(!QFileInfo::exists(folder.outPath("b_slow_proxy.mp4")));
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    // The header and the finished source. The stopped one has no record.
    QCOMPARE(manifest->size(), 2);
    QCOMPARE(manifest->last().mid(0, 2), QStringList({"a_first.mov", "a_first_proxy.mp4"}));
    // The whole folder is listed, hidden entries included, so a forgotten temporary file of any
    // name would show. QDir sorts by name, which gives the order expected here.
    QCOMPARE(QDir(folder.outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"a_first_proxy.mp4", "manifest.csv"}));
}

void CliTest::waitingTimeAndProxyInJson()
{
    RunFolder folder;
    // Six seconds of slowed encoding leave the second process time to start and to meet the claim
    // while it is still held.
    QVERIFY(makeClip(folder.path("clip.mov"), 6, 5));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());

    QProcess first;
    startCli(first, {"--json", "--preset", "tiny", "clip.mov"}, folder.path(), slowProgram);
    QVERIFY(first.waitForStarted());
    const QByteArray firstOut = outputUntilProgress(first);
    QVERIFY2(firstOut.contains("\"event\":\"progress\""), firstOut.constData());
    // A second process meets the first one's claim and says it waits.
    QProcess second;
    // The second process uses the program with its normal tools. It never encodes here, so it
    // needs no slowing.
    startCli(second, {"--json", "--preset", "tiny", "clip.mov"}, folder.path());
    const Finished secondRun = finish(second);
    const Finished firstRun = finish(first);
    QCOMPARE(firstRun.exitCode, 0);
    QCOMPARE(secondRun.exitCode, 0);

    const QString source = folder.path("clip.mov");
    const QList<QJsonObject> secondEvents = jsonEvents(secondRun.out);
    // No "probing" or "encoding": the second process waited, found the proxy made and skipped the
    // source.
    QCOMPARE(eventsOf(secondEvents, source), QStringList({"queued", "waiting", "skipped"}));
    const QList<QJsonObject> firstEvents = jsonEvents(firstOut + firstRun.out);
    // Both streams are checked because they contain different events; the time must be there in a
    // waiting or skipped event as much as in a progress one.
    for (const QList<QJsonObject>& events : {firstEvents, secondEvents}) {
        for (const QJsonObject& event : events) {
            // ISO 8601 with the zone: "Z" or an offset after the time.
            const QString time = event.value("time").toString();
            QVERIFY2(QDateTime::fromString(time, Qt::ISODateWithMs).isValid(), qPrintable(time));
            QVERIFY2(time.endsWith('Z') || QRegularExpression("[+-]\\d\\d:\\d\\d$").match(time).hasMatch(),
                     qPrintable(time));
        }
    }
    const auto done = std::find_if(firstEvents.cbegin(), firstEvents.cend(),
                                   [](const QJsonObject& event) { return event.value("event") == "done"; });
    QVERIFY(done != firstEvents.cend());
    QCOMPARE(done->value("proxy").toString(), folder.outPath("clip_proxy.mp4"));
}

void CliTest::severalProcessesOnOneFolder()
{
    // As a job array would: several processes started at once on one folder.
    constexpr int processCount = 4;
    // Four processes with two jobs each could take eight sources at once but find six, so they are
    // bound to meet at the same ones.
    constexpr int sourceCount = 6;
    RunFolder folder;
    QStringList names;
    for (int i = 0; i < sourceCount; ++i) {
        names.append(QString("take%1.mov").arg(i));
        QVERIFY(makeClip(folder.path(names.last()), 2, 5));
    }
    // A QProcess can be neither copied nor moved, so the vector holds pointers, and growing it
    // leaves the running processes where they are.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < processCount; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        startCli(*processes.back(), {"--json", "--preset", "tiny", "--jobs", "2", folder.path()}, folder.path());
    }

    QHash<QString, int> doneCount;
    for (const std::unique_ptr<QProcess>& process : processes) {
        const Finished run = finish(*process);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QJsonObject> events = jsonEvents(run.out);
        QVERIFY(!events.isEmpty());
        // Every process accounts for every source: made here or already made.
        QCOMPARE(events.last().value("done").toInt(), sourceCount);
        for (const QJsonObject& event : events) {
            if (event.value("event") == "done")
                ++doneCount[QFileInfo(event.value("source").toString()).fileName()];
        }
    }

    QStringList manifestSources;
    const QList<QByteArray> lines = folder.manifestLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), manifestHeader);
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    for (const QStringList& record : manifest->mid(1)) {
        QCOMPARE(record.size(), 9);
        QCOMPARE(record.at(7), QString("done"));
        manifestSources.append(record.first());
    }
    manifestSources.sort();
    // The names were made in sorted order, take0 to take5, so equal lists mean one record for each
    // source: none lost when several processes wrote, none written twice.
    QCOMPARE(manifestSources, names);
    for (const QString& name : names) {
        // Exactly one process reported having made the source. Two would mean that its claim did
        // not keep a second one out.
        QCOMPARE(doneCount.value(name), 1);
        const QString proxy = folder.outPath(QFileInfo(name).completeBaseName() + "_proxy.mp4");
        // Two seconds at five frames a second.
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), 10);
    }
    // Names that begin with a dot are listed only with QDir::Hidden; without it this check would
    // pass whatever was left.
    const QStringList leftovers = QDir(folder.outDir()).entryList({".tmp_*", ".chunks_*"}, QDir::AllEntries | QDir::Hidden);
    QCOMPARE(leftovers, QStringList());
}

void CliTest::retryOnceTheFailingRunEnded_data()
{
    QTest::addColumn<int>("clockAheadSeconds");
    QTest::newRow("at once, within the second") << 0;
    QTest::newRow("logged by a machine whose clock is an hour ahead") << 3600;
}

// A shell retry loop, parallel --retries or a requeue: the run that failed
// the source has ended, so the next one tries it, however soon after.
void CliTest::retryOnceTheFailingRunEnded()
{
    QFETCH(int, clockAheadSeconds);
    RunFolder folder;
    // Bytes that are no movie, under a movie's name: the source is taken up and then fails at
    // probing.
    QVERIFY(writeFile(folder.path("B002.MOV"), QByteArray(4096, 'x')));
    const Finished failed = runCli({folder.path("B002.MOV")}, folder.path());
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(recordsOf(folder, "B002.MOV"), 1);
    // Makes the recorded failure look as if it came at the same moment as the retry or an hour
    // after it. A program that decided by comparing that time with its own start would wrongly let
    // the failure stand.
    QVERIFY(shiftLastLoggedTime(folder.outPath("manifest.csv"), clockAheadSeconds));

    // QFile::copy does not overwrite, so the broken file has to go before the good one takes its
    // name.
    QVERIFY(QFile::remove(folder.path("B002.MOV")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("B002.MOV")));
    const Finished retried = runCli({folder.path("B002.MOV")}, folder.path());
    QVERIFY2(retried.exitCode == 0, retried.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("B002_proxy.mp4")), 15);
    // The log is added to, not rewritten: the failure's record stays and the success follows it.
    QCOMPARE(recordsOf(folder, "B002.MOV"), 2);
    // Nothing of the failure is left behind.
    QVERIFY(!QFileInfo::exists(folder.outPath(".frameloom")));
}

// Processes started on one folder a while apart (a job array, parallel) are
// one run while one of them goes on: a failure is not made again.
void CliTest::failureStandsWhileItsRunGoesOn()
{
    RunFolder folder;
    QVERIFY(writeFile(folder.path("BROKEN.MOV"), QByteArray(4096, 'x')));
    QVERIFY(makeClip(folder.path("long.mov"), 20, 5));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());
    QProcess first;
    // With one job and the broken source first, its failure is already recorded when the long one
    // reports progress. The long encode then keeps this process alive for the runs that follow.
    startCli(first, {"--json", "--jobs", "1", "BROKEN.MOV", "long.mov"}, folder.path(), slowProgram);
    QVERIFY(first.waitForStarted());
    const QByteArray out = outputUntilProgress(first);
    QCOMPARE(eventsOf(jsonEvents(out), folder.path("BROKEN.MOV")).last(), QString("failed"));
    // Well past the second of the failure, as a task that starts late.
    QTest::qWait(1500);

    const Finished second = runCli({"--json", folder.path("BROKEN.MOV")}, folder.path());
    QCOMPARE(second.exitCode, 1);
    QCOMPARE(eventsOf(jsonEvents(second.out), folder.path("BROKEN.MOV")).last(), QString("failed"));
    QVERIFY2(second.err.contains("Another process failed this source"), second.err.constData());
    // The second process reports the failure as its own result, with status 1, but writes no
    // record, so the manifest shows one failure for one attempt.
    QCOMPARE(recordsOf(folder, "BROKEN.MOV"), 1);

    // Once every process that took the failure has ended, a run tries the source again.
    first.terminate();
    QVERIFY(first.waitForFinished(30000));
    const Finished later = runCli({folder.path("BROKEN.MOV")}, folder.path());
    QCOMPARE(later.exitCode, 1);
    // These are ffprobe's own words, which come only from a real new attempt. A failure taken over
    // would read "Another process failed this source", as above.
    QVERIFY2(later.err.contains("Invalid data found"), later.err.constData());
    QCOMPARE(recordsOf(folder, "BROKEN.MOV"), 2);
    QCOMPARE(QDir(folder.outPath(".frameloom")).entryList({"*.fail"}, QDir::Files | QDir::Hidden), QStringList());
}

// A process that waited for another's claim on a source takes that one's
// failure as its own, also when the other ended before the claim came free.
void CliTest::failureOfAProcessWaitedForStandsOnceItEnded()
{
    RunFolder folder;
    QVERIFY(writeFile(folder.path("BROKEN.MOV"), QByteArray(4096, 'x')));
    QTemporaryDir tree;
    const QString release = tree.filePath("release");
    // The program's tree goes into a subfolder, with the release file beside it.
    const QString heldProgram = programWithHeldProbe(tree.filePath("held"), release);
    QVERIFY(!heldProgram.isEmpty());
    QProcess first;
    startCli(first, {"--json", "BROKEN.MOV"}, folder.path(), heldProgram);
    QVERIFY(first.waitForStarted());
    // Once it reports "probing", the first process has taken the source, and its ffprobe waits for
    // the release file. Only then may the second one start, or it could come first and fail the
    // source itself.
    QVERIFY(outputUntil(first, "\"event\":\"probing\"").contains("\"event\":\"probing\""));

    QProcess second;
    startCli(second, {"--json", "BROKEN.MOV"}, folder.path());
    QVERIFY(second.waitForStarted());
    const QByteArray waited = outputUntil(second, "\"event\":\"waiting\"");
    QVERIFY2(waited.contains("\"event\":\"waiting\""), waited.constData());
    // Released only after the second process has said it waits. This order brings about the case
    // under test: the failure happens while another process is already waiting for the claim.
    QVERIFY(writeFile(release, QByteArray()));
    const Finished firstRun = CliProcess::finish(first);
    QCOMPARE(firstRun.exitCode, 1);

    const Finished secondRun = CliProcess::finish(second);
    QCOMPARE(secondRun.exitCode, 1);
    QCOMPARE(eventsOf(jsonEvents(waited + secondRun.out), folder.path("BROKEN.MOV")).last(), QString("failed"));
    QVERIFY2(secondRun.err.contains("Another process failed this source"), secondRun.err.constData());
    // One attempt and one record, although both processes ended with status 1.
    QCOMPARE(recordsOf(folder, "BROKEN.MOV"), 1);
}

// A task that would only wait for another's claim gives its allocation back at once.
void CliTest::noWaitLeavesAHeldSourceToItsHolder()
{
    RunFolder folder;
    QVERIFY(makeClip(folder.path("long.mov"), 20, 5));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("next.mov")));
    QTemporaryDir tree;
    const QString slowProgram = programWithSlowEncoder(tree.path());
    QVERIFY(!slowProgram.isEmpty());
    QProcess first;
    startCli(first, {"--json", "long.mov"}, folder.path(), slowProgram);
    QVERIFY(first.waitForStarted());
    const QByteArray firstOut = outputUntilProgress(first);
    QVERIFY2(firstOut.contains("\"event\":\"progress\""), firstOut.constData());

    const Finished second = runCli({"--json", "--no-wait", "long.mov", "next.mov"}, folder.path());
    // Over while the holder still works on its source.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(second.exitCode == 0, second.err.constData());
    const QList<QJsonObject> events = jsonEvents(second.out);
    // "skipped" follows "queued" directly; a "waiting" event between them would mean that
    // --no-wait had no effect.
    QCOMPARE(eventsOf(events, folder.path("long.mov")), QStringList({"queued", "skipped"}));
    const auto held = std::find_if(events.cbegin(), events.cend(), [&](const QJsonObject& event) {
        return event.value("event") == "skipped" && event.value("source") == folder.path("long.mov");
    });
    QVERIFY(held != events.cend());
    QCOMPARE(held->value("kind").toString(), QString("held-elsewhere"));
    QCOMPARE(eventsOf(events, folder.path("next.mov")).last(), QString("done"));
    // The held source is counted as done although its proxy doesn't exist yet, so the summary
    // gives 2 for one proxy made. A script that needs the difference finds it in the kind
    // "held-elsewhere".
    QCOMPARE(events.last().value("done").toInt(), 2);
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("next_proxy.mp4")), 15);
    QVERIFY(!QFileInfo::exists(folder.outPath("long_proxy.mp4")));

    // The holder has served its purpose, and it must be gone before the temporary folders it works
    // in are removed.
    first.terminate();
    QVERIFY(first.waitForFinished(30000));
}

// A small picture at a modest rate, narrower than the preset: the preset's
// own rate would make a proxy larger than its source.
void CliTest::proxyOfALowRateSourceIsNoLarger()
{
    RunFolder folder;
    const QString source = folder.path("small.mov");
    // At 800 and 96 kbit/s the source comes to roughly 900 kB for its 8 seconds. That is the size
    // the proxy has to stay within, text drawn into the picture included.
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25",
                                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "8",
                                              "-c:v", "libx264", "-b:v", "800k", "-c:a", "aac", "-b:a", "96k", source}));

    const Finished run = runCli({"--preset", "standard", source}, folder.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString proxy = folder.outPath("small_proxy.mp4");
    // 8 seconds at 25 frames a second. Together with the decoding check it rules out a proxy that
    // is small only because frames are missing or damaged.
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), 200);
    QCOMPARE(MediaFixtures::decodeErrors(proxy), QString());
    QVERIFY2(QFileInfo(proxy).size() <= QFileInfo(source).size(),
             qPrintable(QString("proxy %1 bytes, source %2").arg(QFileInfo(proxy).size()).arg(QFileInfo(source).size())));
}

void CliTest::locksThatStayOnThisMachineAreSaidOnce_data()
{
    QTest::addColumn<bool>("throughSshfs");
    QTest::newRow("sshfs") << true;
    QTest::newRow("a local disk") << false;
}

// Two folders of sources on sshfs: their claims hold no other machine off.
void CliTest::locksThatStayOnThisMachineAreSaidOnce()
{
    QFETCH(bool, throughSshfs);
    QTemporaryDir shoot;
    // Two folders, as each gets a proxy folder and claims of its own; with a single one, a warning
    // repeated for each folder would not show.
    for (const QString& card : {QString("A"), QString("B")}) {
        QVERIFY(QDir().mkpath(shoot.filePath(card)));
        QVERIFY(writeFile(shoot.filePath(card + "/clip.mov"), "not a movie"));
    }
    std::unique_ptr<SshfsStandIn> mount;
    if (throughSshfs) {
        mount = std::make_unique<SshfsStandIn>(shoot.path());
        if (!mount->unavailable().isEmpty())
            QSKIP(qPrintable(mount->unavailable()));
    }
    const QString root = throughSshfs ? mount->path() : shoot.path();

    const Finished run = runCli({"--json", "-r", root}, QDir::tempPath());
    const QByteArray warning = "whose locks do not reach other machines";
    // The local row expects none, which shows that the warning depends on the file system and not
    // on -r or on having two folders.
    QCOMPARE(run.err.count(warning), throughSshfs ? 1 : 0);
    const QList<QJsonObject> events = jsonEvents(run.out);
    const qsizetype warnings = std::count_if(events.cbegin(), events.cend(), [](const QJsonObject& event) {
        return event.value("event") == "warning";
    });
    QCOMPARE(warnings, throughSshfs ? 1 : 0);
    if (throughSshfs) {
        // The one warning names the proxy folder of A, the first of the two.
        QVERIFY2(run.err.contains("frameloom-cli: warning: " + QFile::encodeName(root) + "/A/burnin_proxies is on sshfs"),
                 run.err.constData());
    }
    // Both sources were taken all the same.
    QCOMPARE(eventsOf(events, root + "/A/clip.mov").last(), QString("failed"));
    QCOMPARE(eventsOf(events, root + "/B/clip.mov").last(), QString("failed"));
}

// The settings are isolated before anything else, so that the preset saved by the tests goes to
// the test's own place. The application object has to exist before the tests, as QProcess and the
// timed waits rely on it. The value returned is the number of failed tests, so 0 means success.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CliTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli.moc"
