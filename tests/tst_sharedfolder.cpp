// Several users work on one shared output folder at once, as on a
// post-production share: a folder everyone may write to, and a set-group-ID
// folder of a group. Each proxy is made once and logged once, nobody fails
// because of a file another user made, and where a user really cannot take
// part, the reason names whose file is in the way. The users are made with
// setpriv, so these tests need root.
#include "CliProcess.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/FailureMark.h"
#include "engine/ManifestLog.h"
#include "engine/QualityPreset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace RunnerFixtures;

namespace {

// Two users of the machine besides root, and a group they may share. Neither
// needs an entry in the user database: the system goes by numbers.
constexpr uid_t nobody = 65534;
constexpr uid_t editor = 40123;
constexpr gid_t crew = 40124;

const QStringList sources{"a.mov", "b.mov", "c.mov", "d.mov"};

enum class Shared { openToAll, groupFolder, besideOpenSources };
// What root left in a folder open to all, closed to everyone else, as an
// earlier version, or a run before the folder was opened, made it.
enum class Closed { log, claim, workArea, outputFolder };

// frameloom-cli as the user uid, with --json; in the group when inGroup.
QStringList asUser(uid_t uid, bool inGroup, const QStringList& arguments)
{
    const QString id = QString::number(uid);
    const QString groups = inGroup ? QStringLiteral("--groups=%1").arg(crew) : QStringLiteral("--clear-groups");
    return QStringList{"--reuid=" + id, "--regid=" + id, groups, QStringLiteral(FRAMELOOM_CLI_PROGRAM), "--json"}
        + arguments;
}

// "source: done", "source: already done" or "source: failed: reason" for
// each job that ended in a run's --json output.
QStringList cliEnds(const QByteArray& output)
{
    QStringList ends;
    for (const QJsonObject& event : CliProcess::jsonEvents(output)) {
        const QString name = QFileInfo(event.value("source").toString()).fileName();
        const QString kind = event.value("event").toString();
        if (kind == "done")
            ends << name + ": done";
        else if (kind == "skipped")
            ends << name + ": already done";
        else if (kind == "failed" || kind == "stopped")
            ends << name + ": " + kind + ": " + event.value("reason").toString();
    }
    return ends;
}

// The same for the jobs of an engine run in this process, as the window runs it.
QStringList engineEnds(const BurnInEngine& engine)
{
    QStringList ends;
    for (const ProxyJob& job : engine.jobs()) {
        if (job.status == JobStatus::done())
            ends << job.sourceName() + ": done";
        else if (job.status == JobStatus::skipped())
            ends << job.sourceName() + ": already done";
        else
            ends << job.sourceName() + ": " + job.status.label();
    }
    return ends;
}

// "source: status" for each line of the manifest in folder, sorted; nothing
// but "no header" when it does not begin with its header.
QStringList loggedSources(const QString& folder)
{
    QFile log(folder + "/manifest.csv");
    if (!log.open(QIODevice::ReadOnly))
        return {"no log"};
    QList<QByteArray> lines = log.readAll().split('\n');
    if (lines.takeFirst() + '\n' != ManifestLog::headerLine().toUtf8())
        return {"no header"};
    QStringList logged;
    for (const QByteArray& line : lines) {
        if (!line.isEmpty())
            logged << line.split(',').value(0) + ": " + line.split(',').value(7);
    }
    logged.sort();
    return logged;
}

// The entries of folder that let a class of users write to them that may
// not write to folder itself: the group when it is another group, or
// everyone.
QStringList openedBeyond(const QString& folder)
{
    struct stat top {};
    if (::stat(QFile::encodeName(folder).constData(), &top) != 0)
        return {"cannot look at " + folder};
    QStringList opened;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat entry {};
        if (::lstat(QFile::encodeName(folder + '/' + name).constData(), &entry) != 0)
            continue;
        const bool groupMay = (top.st_mode & S_IWGRP) && entry.st_gid == top.st_gid;
        if (((entry.st_mode & S_IWGRP) && !groupMay) || ((entry.st_mode & S_IWOTH) && !(top.st_mode & S_IWOTH)))
            opened << name;
    }
    return opened;
}

// CliProcess::finish for a run that may have ended already, while this
// process's own run turned the event loop.
CliProcess::Finished endOf(QProcess& process)
{
    if (process.state() != QProcess::NotRunning)
        return CliProcess::finish(process);
    CliProcess::Finished finished;
    if (process.error() == QProcess::UnknownError && process.exitStatus() == QProcess::NormalExit)
        finished.exitCode = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

QString whyNoOtherUsers()
{
    if (geteuid() != 0)
        return QStringLiteral("not running as root");
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        return QStringLiteral("setpriv is missing");
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Shared)
Q_DECLARE_METATYPE(Closed)

class SharedFolderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void usersShareOneFolder_data();
    void usersShareOneFolder();
    void refusalNamesWhoseFileIsInTheWay_data();
    void refusalNamesWhoseFileIsInTheWay();
    void fileOpenedUpLateByItsMakerIsWaitedFor();
    void outputFolderBesideSourcesFollowsTheirFolder_data();
    void outputFolderBesideSourcesFollowsTheirFolder();
    void privateFileAtTheLogsNameStaysPrivate();
    void runOfAnotherUserKilledBeforeItsLineIsFinished();
    void failureMarkIsSharedWithTheFolder();

private:
    QString clip() const { return m_clips.filePath("clip.mov"); }

    QTemporaryDir m_clips;
};

void SharedFolderTest::initTestCase()
{
    QualityPresets::setSaved(QualityPreset::tiny);
    // A rate of 1001 parts with sound and a drop-frame timecode, as cameras write.
    MediaFixtures::SourceRecipe source;
    source.durationSeconds = 2;
    source.rate = "30000/1001";
    source.audioStreams = 1;
    source.timecode = "01:00:00;00";
    QCOMPARE(MediaFixtures::makeSource(m_clips.path(), source), clip());
}

void SharedFolderTest::usersShareOneFolder_data()
{
    // The folder, and whether the first of the two runs is the window's
    // engine (this process, as root) or a command line of a second user;
    // the other one is always a command line of the user nobody.
    QTest::addColumn<Shared>("shared");
    QTest::addColumn<bool>("windowFirst");
    QTest::newRow("folder open to all, two users") << Shared::openToAll << false;
    QTest::newRow("set-group-ID group folder, two users") << Shared::groupFolder << false;
    QTest::newRow("beside sources in a folder open to all, two users") << Shared::besideOpenSources << false;
    QTest::newRow("folder open to all, the window and a user") << Shared::openToAll << true;
    QTest::newRow("set-group-ID group folder, the window and a user") << Shared::groupFolder << true;
}

void SharedFolderTest::usersShareOneFolder()
{
    QFETCH(Shared, shared);
    QFETCH(bool, windowFirst);
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Other users cannot be made here: " + whyNot));
    RunFolder folder;
    for (const QString& name : sources)
        QVERIFY(QFile::copy(clip(), folder.path(name)));
    const bool beside = shared == Shared::besideOpenSources;
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), beside ? 0777 : 0755) == 0);
    const QString out = beside ? folder.outDir() : folder.path("shared");
    if (!beside) {
        QVERIFY(QDir().mkdir(out));
        const bool group = shared == Shared::groupFolder;
        QVERIFY(::chown(QFile::encodeName(out).constData(), 0, group ? crew : 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(out).constData(), group ? 02770 : 0777) == 0);
    }
    const bool inGroup = shared == Shared::groupFolder;
    QStringList forward;
    QStringList backward;
    for (const QString& name : sources) {
        forward << folder.path(name);
        backward.prepend(folder.path(name));
    }
    const QStringList options = beside ? QStringList{"--jobs", "2"} : QStringList{"--jobs", "2", "-o", out};

    // Both start at once, one from each end of the list, so that they meet
    // on the sources between.
    QProcess second;
    CliProcess::start(second, "setpriv", asUser(nobody, inGroup, options + backward), folder.path(),
                      CliProcess::headlessEnvironment());
    QStringList ends;
    CliProcess::Finished firstRun;
    if (windowFirst) {
        BurnInEngine engine;
        if (!beside)
            engine.setOutputFolder(out);
        for (const QString& path : forward)
            engine.enqueue({QUrl::fromLocalFile(path)});
        QVERIFY(runToEnd(engine));
        ends << engineEnds(engine);
    } else {
        QProcess first;
        CliProcess::start(first, "setpriv", asUser(editor, inGroup, options + forward), folder.path(),
                          CliProcess::headlessEnvironment());
        firstRun = CliProcess::finish(first);
        ends << cliEnds(firstRun.out);
    }
    const CliProcess::Finished secondRun = endOf(second);
    ends << cliEnds(secondRun.out);
    // A run of the window has no exit status.
    QVERIFY2(windowFirst || firstRun.exitCode == 0, firstRun.err.constData());
    QVERIFY2(secondRun.exitCode == 0, secondRun.err.constData() + secondRun.out);

    // Each source was encoded once, and the other run found it done.
    ends.sort();
    QStringList expected;
    for (const QString& name : sources)
        expected << name + ": already done" << name + ": done";
    QCOMPARE(ends, expected);
    for (const QString& name : sources) {
        const QString proxy = out + '/' + QFileInfo(name).completeBaseName() + "_proxy.mp4";
        QCOMPARE(MediaFixtures::decodeErrors(proxy), QString());
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(clip()));
    }
    QCOMPARE(loggedSources(out), QStringList({"a.mov: done", "b.mov: done", "c.mov: done", "d.mov: done"}));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList({"a_proxy.mp4", "b_proxy.mp4", "c_proxy.mp4", "d_proxy.mp4", "manifest.csv"}));
    // Nobody was let in who could not write to the folder already.
    QCOMPARE(openedBeyond(out), QStringList());
}

void SharedFolderTest::refusalNamesWhoseFileIsInTheWay_data()
{
    // What is closed, the failure of the user nobody's run that meets it, and
    // whether the next run of its owner, root, lets the others in: it opens
    // its log up, and takes its empty work area away with its last claim.
    QTest::addColumn<Closed>("closed");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("ownersRunLetsIn");
    QTest::newRow("log") << Closed::log
                         << "manifest.csv could not be written: Permission denied (manifest.csv belongs to root, and "
                            "others may not write to it)"
                         << true;
    QTest::newRow("claim") << Closed::claim
                           << "cannot write to <out>: Permission denied (clip.claim belongs to root, and others may "
                              "not write to it)"
                           << false;
    QTest::newRow("work area") << Closed::workArea
                               << "cannot write to <out>: Permission denied (.frameloom belongs to root, and others "
                                  "may not write to it)"
                               << true;
    // One the user chose, or made: it is left as it is.
    QTest::newRow("output folder") << Closed::outputFolder
                                   << "cannot write to <out>: Permission denied (burnin_proxies belongs to root, and "
                                      "others may not write to it)"
                                   << false;
}

void SharedFolderTest::refusalNamesWhoseFileIsInTheWay()
{
    QFETCH(Closed, closed);
    QFETCH(QString, failure);
    QFETCH(bool, ownersRunLetsIn);
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Other users cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip(), folder.path("clip.mov")));
    QVERIFY(QFile::copy(clip(), folder.path("other.mov")));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString out = folder.outDir();
    QVERIFY(QDir().mkdir(out));
    QVERIFY(::chmod(QFile::encodeName(out).constData(), closed == Closed::outputFolder ? 0755 : 0777) == 0);
    const QString area = out + "/.frameloom";
    switch (closed) {
    case Closed::log:
        QVERIFY(writeFile(out + "/manifest.csv", ManifestLog::headerLine().toUtf8()));
        QVERIFY(::chmod(QFile::encodeName(out + "/manifest.csv").constData(), 0644) == 0);
        break;
    case Closed::claim:
        QVERIFY(QDir().mkdir(area));
        QVERIFY(::chmod(QFile::encodeName(area).constData(), 01777) == 0);
        QVERIFY(writeFile(area + "/clip.claim", QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(area + "/clip.claim").constData(), 0644) == 0);
        break;
    case Closed::workArea:
        QVERIFY(QDir().mkdir(area));
        QVERIFY(::chmod(QFile::encodeName(area).constData(), 0755) == 0);
        break;
    case Closed::outputFolder:
        break;
    }
    const QStringList user{"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(FRAMELOOM_CLI_PROGRAM)};
    const QProcessEnvironment environment = CliProcess::headlessEnvironment();

    const CliProcess::Finished refused = CliProcess::run("setpriv", user + QStringList{"clip.mov"}, folder.path(),
                                                         environment);
    QCOMPARE(refused.exitCode, 1);
    const QString expected = "clip.mov: failed: " + failure.replace("<out>", out);
    QVERIFY2(QString::fromUtf8(refused.err).contains(expected), refused.err.constData());

    // The owner's run of another source into the folder.
    const CliProcess::Finished owners =
        CliProcess::run(QStringLiteral(FRAMELOOM_CLI_PROGRAM), {"other.mov"}, folder.path(), environment);
    QCOMPARE(owners.exitCode, 0);
    const CliProcess::Finished again = CliProcess::run("setpriv", user + QStringList{"clip.mov"}, folder.path(),
                                                       environment);
    if (!ownersRunLetsIn) {
        QVERIFY2(QString::fromUtf8(again.err).contains(expected), again.err.constData());
        return;
    }
    QVERIFY2(again.exitCode == 0, again.err.constData());
    QCOMPARE(loggedSources(out), QStringList({"clip.mov: done", "other.mov: done"}));
    QCOMPARE(openedBeyond(out), QStringList());
}

void SharedFolderTest::fileOpenedUpLateByItsMakerIsWaitedFor()
{
    // A claim root has just made and, held back on a busy machine, opens up
    // to everyone only half a second later: nobody's run waits for that
    // rather than failing the source as closed to it.
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Other users cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip(), folder.path("clip.mov")));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString out = folder.outDir();
    const QString area = out + "/.frameloom";
    QVERIFY(QDir().mkpath(area));
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(area).constData(), 01777) == 0);
    const QByteArray claim = QFile::encodeName(area + "/clip.claim");
    QVERIFY(writeFile(area + "/clip.claim", QByteArray()));
    QVERIFY(::chmod(claim.constData(), 0644) == 0);
    std::thread openingUp([&claim] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::chmod(claim.constData(), 0666);
    });
    const QStringList user{"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(FRAMELOOM_CLI_PROGRAM),
                           "clip.mov"};
    const CliProcess::Finished run =
        CliProcess::run("setpriv", user, folder.path(), CliProcess::headlessEnvironment());
    openingUp.join();
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(loggedSources(out), QStringList({"clip.mov: done"}));
}

void SharedFolderTest::outputFolderBesideSourcesFollowsTheirFolder_data()
{
    // The mode and group of the sources' folder, and the mode of the output
    // folder a run of root's (umask 022) makes beside them.
    QTest::addColumn<int>("sourceFolderMode");
    QTest::addColumn<bool>("ofTheGroup");
    QTest::addColumn<int>("made");
    QTest::newRow("open to all") << 0777 << false << 0777;
    QTest::newRow("set-group-ID, open to its group") << 02775 << true << 02775;
    // A public place such as /tmp: nobody may remove what another one made
    // there, which an output folder open to them would give up.
    QTest::newRow("open to all, sticky") << 01777 << false << 0755;
    QTest::newRow("open to its group, sticky") << 01770 << false << 0755;
    QTest::newRow("private") << 0700 << false << 0755;
}

void SharedFolderTest::outputFolderBesideSourcesFollowsTheirFolder()
{
    QFETCH(int, sourceFolderMode);
    QFETCH(bool, ofTheGroup);
    QFETCH(int, made);
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("A folder of another group cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip(), folder.path("clip.mov")));
    const QByteArray sources = QFile::encodeName(folder.path());
    QVERIFY(::chown(sources.constData(), 0, ofTheGroup ? crew : 0) == 0);
    QVERIFY(::chmod(sources.constData(), sourceFolderMode) == 0);

    const mode_t umask = ::umask(022);
    const CliProcess::Finished run = CliProcess::run(QStringLiteral(FRAMELOOM_CLI_PROGRAM), {"clip.mov"},
                                                     folder.path(), CliProcess::headlessEnvironment());
    ::umask(umask);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    struct stat out {};
    QVERIFY(::stat(QFile::encodeName(folder.outDir()).constData(), &out) == 0);
    QCOMPARE(int(out.st_mode & 07777), made);
    QCOMPARE(out.st_gid, ofTheGroup ? crew : gid_t(0));
}

void SharedFolderTest::privateFileAtTheLogsNameStaysPrivate()
{
    // In a folder open to all, anyone may rename a file of root's there to
    // the log's name; it is then root's, but no log of its own.
    RunFolder folder;
    QVERIFY(QFile::copy(clip(), folder.path("clip.mov")));
    QVERIFY(QDir().mkdir(folder.outDir()));
    QVERIFY(::chmod(QFile::encodeName(folder.outDir()).constData(), 0777) == 0);
    const QString log = folder.outPath("manifest.csv");
    QVERIFY(writeFile(log, "private notes\n"));
    QVERIFY(::chmod(QFile::encodeName(log).constData(), 0600) == 0);

    const CliProcess::Finished run = CliProcess::run(QStringLiteral(FRAMELOOM_CLI_PROGRAM), {"clip.mov"},
                                                     folder.path(), CliProcess::headlessEnvironment());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(log).constData(), &after) == 0);
    QCOMPARE(int(after.st_mode & 0777), 0600);
    QVERIFY(readFile(log).contains("private notes\n"));
}

void SharedFolderTest::runOfAnotherUserKilledBeforeItsLineIsFinished()
{
    // The user nobody's run is killed between moving its proxy into place
    // and logging it, its line waiting in its claim; another user's run then
    // meets the source.
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Other users cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(QFile::copy(clip(), folder.path("clip.mov")));
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const QString out = folder.path("shared");
    QVERIFY(QDir().mkdir(out));
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 0777) == 0);
    const QString log = out + "/manifest.csv";
    QVERIFY(writeFile(log, ManifestLog::headerLine().toUtf8()));
    QVERIFY(::chmod(QFile::encodeName(log).constData(), 0666) == 0);
    const QString proxy = out + "/clip_proxy.mp4";
    QProcessEnvironment environment = CliProcess::headlessEnvironment();
    environment.insert("FRAMELOOM_LOCK_WAIT_SECONDS", "600");
    const QStringList arguments{"-o", out, "clip.mov"};
    {
        // Holding the log keeps the run between the two.
        const int held = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
        QProcess killed;
        CliProcess::start(killed, "setpriv", asUser(nobody, false, arguments), folder.path(), environment);
        // Killed once it waits for the log only: its proxy in place, its work folder gone.
        const auto waitsForTheLog = [&] {
            return QFileInfo::exists(proxy)
                && QDir(out + "/.frameloom").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                == QStringList({"clip.claim"});
        };
        QTRY_VERIFY_WITH_TIMEOUT(waitsForTheLog() || killed.state() == QProcess::NotRunning, 120000);
        QVERIFY(killed.state() == QProcess::Running);
        ::kill(-pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished());
        ::close(held);
    }

    const CliProcess::Finished next = CliProcess::run("setpriv", asUser(editor, false, arguments), folder.path(),
                                                      environment);
    QVERIFY2(next.exitCode == 0, next.err.constData());
    QCOMPARE(cliEnds(next.out), QStringList({"clip.mov: already done"}));
    QCOMPARE(loggedSources(out), QStringList({"clip.mov: done"}));
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(clip()));
    // The claim is nobody's in a sticky work area, so only nobody may remove
    // it; it is left empty, its line logged.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(out).entryList(all), QStringList({".frameloom", "clip_proxy.mp4", "manifest.csv"}));
    QCOMPARE(QDir(out + "/.frameloom").entryList(all), QStringList({"clip.claim"}));
    QCOMPARE(QFileInfo(out + "/.frameloom/clip.claim").size(), 0);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    SharedFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

// A failure marked by root in a group's folder, with a mask that keeps new
// files private: a user of the group sees the mark held, and may hold it too.
void SharedFolderTest::failureMarkIsSharedWithTheFolder()
{
    const QString whyNot = whyNoOtherUsers();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Other users cannot be made here: " + whyNot));
    RunFolder folder;
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    const QString out = folder.path("shared");
    QVERIFY(QDir().mkdir(out));
    QVERIFY(::chown(QFile::encodeName(out).constData(), 0, crew) == 0);
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 02770) == 0);
    const OutputLocations locations = OutputLocations::forSource(folder.path("BROKEN.MOV"), out);
    QVERIFY(QDir().mkdir(locations.workArea));
    QVERIFY(::chown(QFile::encodeName(locations.workArea).constData(), 0, crew) == 0);
    QVERIFY(::chmod(QFile::encodeName(locations.workArea).constData(), 02770) == 0);

    const mode_t mask = ::umask(077);
    const FailureMark mark = FailureMark::hold(locations);
    ::umask(mask);
    const QStringList marks = QDir(locations.workArea).entryList({"*.fail"}, QDir::Files | QDir::Hidden);
    QCOMPARE(marks.size(), 1);
    const QString markPath = locations.workArea + '/' + marks.first();

    const auto lockAsEditor = [&markPath](const char* mode) {
        return QProcess::execute("setpriv", {"--reuid=" + QString::number(editor), "--regid=" + QString::number(editor),
                                             QString("--groups=%1").arg(crew), "flock", "--nonblock", mode, markPath,
                                             "true"});
    };
    QCOMPARE(lockAsEditor("--shared"), 0);
    QCOMPARE(lockAsEditor("--exclusive"), 1);
}

#include "tst_sharedfolder.moc"
