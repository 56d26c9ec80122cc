#include "CliProcess.h"
#include "RunnerFixtures.h"
#include "StuckStorage.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "engine/RunController.h"
#include "media/EncoderArguments.h"
#include "media/FailureKind.h"
#include "media/PipedSound.h"
#include "media/ProcessRunner.h"
#include "platform/StorageQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace RunnerFixtures;

Q_DECLARE_METATYPE(JobStatus)
Q_DECLARE_METATYPE(StuckStorage::ClipStall)
Q_DECLARE_METATYPE(StuckStorage::OutputStall)

// A source whose storage stops answering (a hung network share or FUSE
// volume) or fails under the run: the run's control never waits on it. A
// stop ends the run at once, a storage that does not answer fails the job
// once its time is up, and a storage gone is named as the cause.
class StalledStorageTest : public QObject {
    Q_OBJECT

public:
    enum class Then { waitForGiveUp, stop, abortConnection };
    Q_ENUM(Then)

private slots:
    void jobEndsWhileItsSourceDoesNotAnswer_data();
    void jobEndsWhileItsSourceDoesNotAnswer();
    void commandLineEndsOnSignalWhileItsSourceDoesNotAnswer_data();
    void commandLineEndsOnSignalWhileItsSourceDoesNotAnswer();
    void jobEndsWhileItsOutputDoesNotAnswer_data();
    void jobEndsWhileItsOutputDoesNotAnswer();
    void commandLineEndsOnSignalWhileItsOutputDoesNotAnswer_data();
    void commandLineEndsOnSignalWhileItsOutputDoesNotAnswer();
    void commandLineEndsOnSignalWhileItsSearchDoesNotAnswer_data();
    void commandLineEndsOnSignalWhileItsSearchDoesNotAnswer();
    void soundPassOnStorageWithoutPipes();
    void questionLeftToTheStorageHoldsNoLockOfTheProgram();
    void answeredQuestionLeavesNoProcessBehind();
};

namespace {

// The children of this process that have ended and were not reaped.
QStringList unreapedChildren()
{
    QStringList found;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) == "Z" && fields.at(1) == self.toUtf8())
            found.append(pid);
    }
    return found;
}

// Far longer than any test waits: only what the test does ends the wait.
const QByteArray noGiveUp = "600";

// For a test that ends with then: the storage is given up on after 2 s where
// the test waits for that, else not before the test ends, and a killed tool
// is waited for as long. The kill grace is put back when the guard goes.
auto storageWaitsFor(StalledStorageTest::Then then)
{
    qputenv("FRAMELOOM_STORAGE_WAIT_SECONDS", then == StalledStorageTest::Then::waitForGiveUp ? "2" : noGiveUp);
    ProcessRunner::setKillGraceMillisecondsForTesting(noGiveUp.toInt() * 1000);
    return qScopeGuard([] { ProcessRunner::setKillGraceMillisecondsForTesting(10000); });
}

// A short clip with sound, as a camera card holds one.
QString clipIn(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("source.mov"));
    return makeClip(path, 2.0) ? path : QString();
}

// Whether every line of the manifest at path, if there is one, is whole.
bool holdsOnlyWholeLines(const QString& path)
{
    QFile manifest(path);
    if (!manifest.exists())
        return true;
    return manifest.open(QIODevice::ReadOnly) && manifest.readAll().endsWith('\n');
}

} // namespace

void StalledStorageTest::jobEndsWhileItsSourceDoesNotAnswer_data()
{
    QTest::addColumn<StuckStorage::ClipStall>("stall");
    QTest::addColumn<bool>("inSilentFolder");
    QTest::addColumn<Then>("then");
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<bool>("storageNamed");

    QTest::newRow("status never answered, given up")
        << StuckStorage::ClipStall::statusAfterListing << false << Then::waitForGiveUp
        << JobStatus::failed(QStringLiteral("storage not responding")) << true;
    // As the window's Stop does.
    QTest::newRow("status never answered, stopped")
        << StuckStorage::ClipStall::statusAfterListing << false << Then::stop << JobStatus::queued() << false;
    // The clip's status answers there; its folder's listing never does.
    QTest::newRow("folder never listed, given up")
        << StuckStorage::ClipStall::encoderReads << true << Then::waitForGiveUp
        << JobStatus::failed(QStringLiteral("storage not responding")) << true;
    QTest::newRow("folder never listed, stopped")
        << StuckStorage::ClipStall::encoderReads << true << Then::stop << JobStatus::queued() << false;
    // The encoder, stuck in the storage, outlives its kill; the stop walks
    // away from it however long a tool is given to go otherwise.
    QTest::newRow("encoder's closing never answered, stopped")
        << StuckStorage::ClipStall::encoderCloses << false << Then::stop << JobStatus::queued() << false;
    QTest::newRow("connection aborted while encoding")
        << StuckStorage::ClipStall::encoderReads << false << Then::abortConnection
        << JobStatus::failed(QStringLiteral("storage failed: Transport endpoint is not connected")) << true;
}

void StalledStorageTest::jobEndsWhileItsSourceDoesNotAnswer()
{
    QFETCH(StuckStorage::ClipStall, stall);
    QFETCH(bool, inSilentFolder);
    QFETCH(Then, then);
    QFETCH(JobStatus, status);
    QFETCH(bool, storageNamed);
    const auto restoreKillGrace = storageWaitsFor(then);
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    QTemporaryDir output;
    BurnInEngine engine;
    engine.setOutputFolder(output.path());
    auto runner = std::make_unique<RunController>(&engine);
    QSignalSpy finished(runner.get(), &RunController::runFinished);
    // Gone before the runner, so that a run it holds is let go.
    StuckStorage storage(clip, stall);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    engine.enqueuePaths({inSilentFolder ? storage.clipInSilentFolder() : storage.clipFile()});
    QCOMPARE(engine.jobs().size(), 1);

    runner->start();
    QTRY_VERIFY_WITH_TIMEOUT(storage.heldClip(), 20000);
    if (then == Then::stop)
        runner->stop();
    if (then == Then::abortConnection)
        storage.abortConnection();
    // Generous: the run used to wait as long as the storage did, for good.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, status);
    QCOMPARE(job.failureKind == FailureKind::storageFailed, storageNamed);
    QVERIFY(!QFileInfo::exists(output.filePath(QStringLiteral("clip_proxy.mp4"))));
}

void StalledStorageTest::commandLineEndsOnSignalWhileItsSourceDoesNotAnswer_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void StalledStorageTest::commandLineEndsOnSignalWhileItsSourceDoesNotAnswer()
{
    QFETCH(int, signalNumber);
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    QTemporaryDir output;
    QProcess program;
    // Gone before the program, so that a program it holds is let go.
    StuckStorage storage(clip, StuckStorage::ClipStall::statusAfterListing);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    QProcessEnvironment environment = CliProcess::headlessEnvironment();
    environment.insert(QStringLiteral("FRAMELOOM_STORAGE_WAIT_SECONDS"), QString::fromLatin1(noGiveUp));
    CliProcess::start(program, QStringLiteral(FRAMELOOM_CLI_PROGRAM),
                      {storage.clipFile(), QStringLiteral("-o"), output.path()}, output.path(), environment);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(storage.heldClip(), 20000);

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    // Generous: the program used to wait as long as the storage did.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);
    const QByteArray said = program.readAllStandardOutput();
    QVERIFY2(said.contains("clip.mov: stopped"), said.constData());
    QVERIFY(!QFileInfo::exists(output.filePath(QStringLiteral("clip_proxy.mp4"))));
}

// The output folder beside a source stops answering, before the run or while
// it encodes: the run's control never waits on it. A stop ends the run at
// once, a storage that does not answer fails its job once its time is up, a
// storage gone is named as the cause, and a source whose output is on working
// storage is done in the same run.
void StalledStorageTest::jobEndsWhileItsOutputDoesNotAnswer_data()
{
    QTest::addColumn<StuckStorage::OutputStall>("stall");
    // The stalled folder is the chosen output folder of a source on working storage.
    QTest::addColumn<bool>("chosenFolder");
    QTest::addColumn<Then>("then");
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<bool>("storageNamed");

    const JobStatus notResponding = JobStatus::failed(QStringLiteral("storage not responding"));
    QTest::newRow("stalled before the run, given up")
        << StuckStorage::OutputStall::atOnce << false << Then::waitForGiveUp << notResponding << true;
    QTest::newRow("stalled before the run, stopped")
        << StuckStorage::OutputStall::atOnce << false << Then::stop << JobStatus::queued() << false;
    QTest::newRow("stalled while encoding, given up")
        << StuckStorage::OutputStall::onceWritten << false << Then::waitForGiveUp << notResponding << true;
    QTest::newRow("stalled while encoding, stopped")
        << StuckStorage::OutputStall::onceWritten << false << Then::stop << JobStatus::queued() << false;
    QTest::newRow("connection aborted while encoding")
        << StuckStorage::OutputStall::onceWritten << true << Then::abortConnection
        << JobStatus::failed(QStringLiteral("storage failed: Transport endpoint is not connected")) << true;
}

void StalledStorageTest::jobEndsWhileItsOutputDoesNotAnswer()
{
    QFETCH(StuckStorage::OutputStall, stall);
    QFETCH(bool, chosenFolder);
    QFETCH(Then, then);
    QFETCH(JobStatus, status);
    QFETCH(bool, storageNamed);
    const auto restoreKillGrace = storageWaitsFor(then);
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    BurnInEngine engine;
    auto runner = std::make_unique<RunController>(&engine);
    QSignalSpy finished(runner.get(), &RunController::runFinished);
    // Gone before the runner, so that a run it holds is let go.
    StuckStorage storage(clip, stall);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    if (chosenFolder)
        engine.setOutputFolder(storage.outputFolder());
    // Else with a source on working storage after it in the queue, its proxy beside it.
    engine.enqueuePaths(chosenFolder ? QStringList{clip} : QStringList{storage.clipFile(), clip});

    runner->start();
    QTRY_VERIFY_WITH_TIMEOUT(storage.heldClip(), 20000);
    if (then == Then::stop)
        runner->stop();
    if (then == Then::abortConnection)
        storage.abortConnection();
    // Generous: the run used to wait as long as the storage did, for good.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

    const ProxyJob stalled = engine.jobs().first();
    QCOMPARE(stalled.status, status);
    QCOMPARE(stalled.failureKind == FailureKind::storageFailed, storageNamed);
    if (then != Then::stop && !chosenFolder) {
        QCOMPARE(engine.jobs().last().status, JobStatus::done());
        QVERIFY(QFileInfo::exists(QFileInfo(clip).dir().filePath(QStringLiteral("burnin_proxies/source_proxy.mp4"))));
    }
    // What reached the storage, once it answers again: no proxy, no line cut short.
    storage.release();
    const QDir written(storage.written(QStringLiteral("burnin_proxies")));
    QCOMPARE(written.entryList({QStringLiteral("*.mp4")}, QDir::Files), QStringList());
    QVERIFY(holdsOnlyWholeLines(written.filePath(QStringLiteral("manifest.csv"))));
}

void StalledStorageTest::commandLineEndsOnSignalWhileItsOutputDoesNotAnswer_data()
{
    QTest::addColumn<StuckStorage::OutputStall>("stall");
    QTest::addColumn<bool>("chosenFolder");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("said");

    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const QByteArray name = signalNumber == SIGINT ? "SIGINT" : "SIGTERM";
        QTest::newRow(name + ", output stalled while encoding")
            << StuckStorage::OutputStall::onceWritten << false << signalNumber << QByteArray("clip.mov: stopped");
        QTest::newRow(name + ", output beside the source stalled from the start")
            << StuckStorage::OutputStall::atOnce << false << signalNumber << QByteArray("clip.mov: stopped");
        // Asked of the storage before anything is looked at.
        QTest::newRow(name + ", chosen output folder stalled from the start")
            << StuckStorage::OutputStall::atOnce << true << signalNumber
            << QByteArray("stopped while the storage of");
    }
}

void StalledStorageTest::commandLineEndsOnSignalWhileItsOutputDoesNotAnswer()
{
    QFETCH(StuckStorage::OutputStall, stall);
    QFETCH(bool, chosenFolder);
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, said);
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    QProcess program;
    // Gone before the program, so that a program it holds is let go.
    StuckStorage storage(clip, stall);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    QProcessEnvironment environment = CliProcess::headlessEnvironment();
    environment.insert(QStringLiteral("FRAMELOOM_STORAGE_WAIT_SECONDS"), QString::fromLatin1(noGiveUp));
    const QStringList arguments = chosenFolder
        ? QStringList{clip, QStringLiteral("-o"), storage.outputFolder()}
        : QStringList{storage.clipFile()};
    CliProcess::start(program, QStringLiteral(FRAMELOOM_CLI_PROGRAM), arguments, sources.path(), environment);
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(storage.heldClip(), 20000);

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    // Generous: the program used to wait as long as the storage did.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);
    const QByteArray output = program.readAllStandardOutput() + program.readAllStandardError();
    QVERIFY2(output.contains(said), output.constData());
    storage.release();
    const QDir written(storage.written(QStringLiteral("burnin_proxies")));
    QCOMPARE(written.entryList({QStringLiteral("*.mp4")}, QDir::Files), QStringList());
    QVERIFY(holdsOnlyWholeLines(written.filePath(QStringLiteral("manifest.csv"))));
}

void StalledStorageTest::commandLineEndsOnSignalWhileItsSearchDoesNotAnswer_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// A sub-folder that is never listed, met by a search through the sub-folders
// before the run starts: a signal ends the search, and the program.
void StalledStorageTest::commandLineEndsOnSignalWhileItsSearchDoesNotAnswer()
{
    QFETCH(int, signalNumber);
    QTemporaryDir output;
    QProcess program;
    // Gone before the program, so that a program it holds is let go.
    StuckStorage storage;
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    QProcessEnvironment environment = CliProcess::headlessEnvironment();
    environment.insert(QStringLiteral("FRAMELOOM_STORAGE_WAIT_SECONDS"), QString::fromLatin1(noGiveUp));
    CliProcess::start(program, QStringLiteral(FRAMELOOM_CLI_PROGRAM),
                      {QStringLiteral("-r"), QFileInfo(storage.silentFolder()).path(), QStringLiteral("-o"),
                       output.path()},
                      output.path(), environment);
    QVERIFY(program.waitForStarted());
    QVERIFY(storage.waitForSilentListing(20000));

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    // Generous: the program used to wait as long as the storage did.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);
    const QByteArray said = program.readAllStandardError();
    QVERIFY2(said.contains("stopped while the sources were searched for"), said.constData());
}

// The helper that waits for the storage in the program's place outlives the
// question; it must not keep the program's locks (nor pipes, nor terminal)
// with it, or another run would wait for a lock nobody uses.
void StalledStorageTest::soundPassOnStorageWithoutPipes()
{
    // The sound's two ffmpeg meet through a named pipe in the work folder;
    // where its storage holds none, they meet in a folder of the program's
    // own elsewhere, and the sound is made all the same.
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    StuckStorage storage(clip, StuckStorage::OutputStall::never);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    QVERIFY(QDir().mkpath(storage.outputFolder()));
    EncodeStep step;
    step.kind = EncodeStep::Kind::audio;
    step.soundSeconds = 2.0;
    step.pipePath = storage.outputFolder() + QStringLiteral("/sound.nut");
    step.outputPath = storage.outputFolder() + QStringLiteral("/audio.m4a");
    step.feedArguments =
        EncoderArguments::soundFeed(storage.clipFile(), QStringLiteral("[0:a:0]anull[a]"), step.pipePath);
    step.arguments = EncoderArguments::soundEncode(step.pipePath, proxyFormatFor(QualityPreset::tiny), step.outputPath);

    const PipedSound::Ends ends = PipedSound::run(step, [](const QString&) {}, nullptr, -1);

    QVERIFY2(ends.feed.succeeded(), qPrintable(ends.feed.stderrText));
    QVERIFY2(ends.encode.succeeded(), qPrintable(ends.encode.stderrText));
    QVERIFY(QFileInfo(storage.written(QStringLiteral("burnin_proxies/audio.m4a"))).size() > 0);
    QVERIFY(!QFileInfo::exists(step.pipePath));
}

void StalledStorageTest::questionLeftToTheStorageHoldsNoLockOfTheProgram()
{
    QTemporaryDir sources;
    const QString clip = clipIn(sources);
    QVERIFY(!clip.isEmpty());
    StuckStorage storage(clip, StuckStorage::ClipStall::statusAfterListing);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    QVERIFY(QDir(QFileInfo(storage.clipFile()).path()).entryList().contains(QStringLiteral("clip.mov")));
    QFile lock(sources.filePath(QStringLiteral("manifest.csv")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QCOMPARE(::flock(lock.handle(), LOCK_EX), 0);
    qputenv("FRAMELOOM_STORAGE_WAIT_SECONDS", "1");

    const auto answer = StorageQuery::status(storage.clipFile(), {});
    QVERIFY(std::holds_alternative<StorageQuery::Unanswered>(answer));
    QCOMPARE(std::get<StorageQuery::Unanswered>(answer), StorageQuery::Unanswered::notResponding);
    QTRY_VERIFY_WITH_TIMEOUT(storage.heldClip(), 10000);

    lock.close();
    QCOMPARE(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), lock.fileName(),
                                                          QStringLiteral("true")}),
             0);
}

QTEST_GUILESS_MAIN(StalledStorageTest)
// A question the storage answered leaves no ended helper behind: none
// stays a zombie of the program until it asks again.
void StalledStorageTest::answeredQuestionLeavesNoProcessBehind()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("clip.mov");
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    const QStringList before = unreapedChildren();
    const auto answer = StorageQuery::status(file, {});
    QVERIFY(std::holds_alternative<StorageQuery::Status>(answer));
    QCOMPARE(std::get<StorageQuery::Status>(answer).error, 0);
    // Helpers left to stuck storage by the tests before may be reaped meanwhile.
    for (const QString& pid : unreapedChildren())
        QVERIFY2(before.contains(pid), qPrintable("process " + pid + " stays unreaped"));
}

#include "tst_stalledstorage.moc"
