#include "FakeTool.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/RunController.h"
#include "media/FFmpegLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace RunnerFixtures;

namespace {

// Three chunks of a 29.97 source with sound and a timecode.
constexpr double chunkSeconds = 3.0;
const QStringList allParts{"part_0000.mp4", "part_0001.mp4", "part_0002.mp4"};

QString makeSource(const RunFolder& folder)
{
    MediaFixtures::SourceRecipe clip;
    clip.fileName = QStringLiteral("clip.mov");
    // Under three chunks' length at 30000/1001 (9 s would be 270 frames, 9.009 s): three parts.
    clip.durationSeconds = 8.5;
    clip.rate = QStringLiteral("30000/1001");
    clip.audioStreams = 1;
    clip.timecode = QStringLiteral("10:00:00:00");
    clip.frameNumbersDrawn = true;
    return MediaFixtures::makeSource(folder.path(), clip);
}

// The real encoder, writing down the part each encode makes; the encode of
// the last part waits for ever while the hold file is there, until a stop ends it.
QString recordingFFmpeg(const RunFolder& folder)
{
    return writeFakeTool(folder.path(), QStringLiteral("ffmpeg"),
                         QStringLiteral("for last; do :; done\n"
                                        "case \"$last\" in */part_*.mp4) echo \"${last##*/}\" >> '%1';; esac\n"
                                        "case \"$last\" in */part_0002.mp4) if [ -e '%2' ]; then : > '%3'; exec sleep 600; fi;; esac\n"
                                        "exec '%4' \"$@\"")
                             .arg(folder.path("encodes.txt"), folder.path("hold"), folder.path("held"),
                                  FFmpegLocator::ffmpegPath()));
}

QStringList takeEncodes(const RunFolder& folder)
{
    const QStringList encodes = QString::fromUtf8(readFile(folder.path("encodes.txt"))).split('\n', Qt::SkipEmptyParts);
    QFile::remove(folder.path("encodes.txt"));
    return encodes;
}

QString keptFolder(const RunFolder& folder)
{
    return folder.outDir() + "/.frameloom/clip.kept";
}

QStringList keptParts(const RunFolder& folder)
{
    return QDir(keptFolder(folder)).entryList({"part_*.mp4"}, QDir::Files, QDir::Name);
}

// The luma of every frame, one after the other.
QByteArray grayPictures(const QString& path)
{
    QByteArray output;
    if (!MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-vsync", "passthrough", "-f",
                                           "rawvideo", "-pix_fmt", "gray", "-"},
                                &output))
        return QByteArray();
    return output;
}

// The frames whose pictures differ by more than the encoder's noise: more
// than a hundredth of their pixels, by more than a quarter of the range.
QList<qsizetype> differingFrames(const QString& first, const QString& second)
{
    const QSize size(MediaFixtures::probeEntry(first, "stream=width", "v:0").toInt(),
                     MediaFixtures::probeEntry(first, "stream=height", "v:0").toInt());
    const QByteArray a = grayPictures(first);
    const QByteArray b = grayPictures(second);
    const qsizetype frameBytes = qsizetype(size.width()) * size.height();
    if (frameBytes <= 0 || a.isEmpty() || a.size() != b.size())
        return {-1};
    QList<qsizetype> differing;
    for (qsizetype offset = 0; offset < a.size(); offset += frameBytes) {
        if (MediaFixtures::differingPixels(a.mid(offset, frameBytes), b.mid(offset, frameBytes)) > frameBytes / 100)
            differing << offset / frameBytes;
    }
    return differing;
}

// A part that holds fewer frames than its chunk: its first half.
bool shortenPart(const QString& path)
{
    const QString shortened = path + ".short.mp4";
    return MediaFixtures::runTool("ffmpeg", {"-v", "error", "-y", "-i", path, "-c", "copy", "-frames:v", "30", shortened})
        && QFile::remove(path) && QFile::rename(shortened, path);
}

// Pushes the source's modification time a minute on, its content as it was.
bool touch(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const struct utimbuf times{info.st_atime, info.st_mtime + 60};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// The kept folder and what it holds given to another user, as one who shares
// the output folder would have left them.
bool giveToUser(const QString& folder, uid_t user)
{
    bool given = ::chown(QFile::encodeName(folder).constData(), user, user) == 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        given = given && ::chown(QFile::encodeName(folder + '/' + name).constData(), user, user) == 0;
    return given;
}

bool giveToAnotherUser(const QString& folder)
{
    const uid_t nobody = 65534;
    return giveToUser(folder, nobody);
}

// The clip of folder queued for a run of one encode at a time, in parts of chunkSeconds.
struct ClipRun {
    explicit ClipRun(const RunFolder& folder)
    {
        runner.setMaxEncodes(1);
        runner.setChunkSeconds(chunkSeconds);
        engine.enqueue({folder.url("clip.mov")});
    }

    BurnInEngine engine;
    RunController runner{&engine};
};

} // namespace

class ResumeTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QualityPresets::setSaved(QualityPreset::tiny); }
    void cleanup() { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); }

    void aStopKeepsTheFinishedPartsForTheNextRun_data();
    void aStopKeepsTheFinishedPartsForTheNextRun();
    void keptPartsGoWithTheirJob();
    void keptPartsGoOnceTheProxyIsMade();

private:
    // Runs the queue with the last part held, and stops it once that part's encode began.
    static bool runUntilHeldAndStop(RunController& runner, const RunFolder& folder);
};

bool ResumeTest::runUntilHeldAndStop(RunController& runner, const RunFolder& folder)
{
    if (!writeFile(folder.path("hold"), QByteArray()))
        return false;
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    // Encodes go one at a time, in chunk order: the first two parts are finished and checked.
    if (!QTest::qWaitFor([&folder] { return QFileInfo::exists(folder.path("held")); }, 120000))
        return false;
    runner.stop();
    const bool ended = finished.wait(60000) || !finished.isEmpty();
    QFile::remove(folder.path("hold"));
    QFile::remove(folder.path("held"));
    return ended && finished.first().first().toBool();
}

void ResumeTest::aStopKeepsTheFinishedPartsForTheNextRun_data()
{
    QTest::addColumn<QString>("change");
    // The parts the next run encodes; none named: all of them, as a run from scratch does.
    QTest::addColumn<QStringList>("encodedAgain");

    QTest::newRow("nothing changed: only the missing part is encoded") << "" << QStringList{"part_0002.mp4"};
    QTest::newRow("a kept part with too few frames is encoded again")
        << "short part" << QStringList{"part_0001.mp4", "part_0002.mp4"};
    QTest::newRow("source touched: encoded whole") << "touch source" << QStringList();
    QTest::newRow("another preset: encoded whole") << "preset" << QStringList();
    QTest::newRow("another plan: encoded whole") << "chunk length" << QStringList();
    // Never taken, nor removed: they are no parts of this user's job.
    QTest::newRow("parts another user kept: encoded whole") << "other user" << QStringList();
}

void ResumeTest::aStopKeepsTheFinishedPartsForTheNextRun()
{
    QFETCH(QString, change);
    QFETCH(QStringList, encodedAgain);
    RunFolder folder;
    const QString source = makeSource(folder);
    QVERIFY(!source.isEmpty());
    FFmpegLocator::overrideToolPathsForTesting(recordingFFmpeg(folder), QString());
    ClipRun run(folder);
    BurnInEngine& engine = run.engine;
    RunController& runner = run.runner;
    QTRY_COMPARE(engine.jobs().size(), 1);

    QVERIFY(runUntilHeldAndStop(runner, folder));
    QCOMPARE(takeEncodes(folder), allParts);
    // The two finished parts are kept, and the job and the run's end say so.
    QCOMPARE(keptParts(folder), allParts.first(2));
    const ProxyJob stopped = engine.jobs().first();
    QCOMPARE(stopped.status, JobStatus::queued());
    QVERIFY2(stopped.notes.join(' ').contains("2 of its 3 parts finished"), qPrintable(stopped.notes.join(' ')));
    QCOMPARE(CompletionNotice::runEndText(CompletionNotice::countJobs(engine.jobs()), true),
             QString("Stopped: 0 done, 1 waiting, its finished parts kept"));

    if (change == "short part")
        QVERIFY(shortenPart(keptFolder(folder) + "/part_0001.mp4"));
    if (change == "touch source")
        QVERIFY(touch(source));
    if (change == "other user")
        QVERIFY(giveToAnotherUser(keptFolder(folder)));
    if (change == "chunk length")
        runner.setChunkSeconds(chunkSeconds / 2);
    QSignalSpy finished(&runner, &RunController::runFinished);
    if (change == "preset")
        runner.startWithPreset(QualityPreset::standard);
    else
        runner.start();
    QVERIFY(finished.wait(120000));

    const ProxyJob done = engine.jobs().first();
    QCOMPARE(done.status, JobStatus::done());
    const QStringList resumedEncodes = takeEncodes(folder);
    // Nothing of this user's is kept once the proxy is made.
    QCOMPARE(keptParts(folder), change == "other user" ? allParts.first(2) : QStringList());
    const QString proxy = folder.outPath("clip_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(source));
    QCOMPARE(MediaFixtures::decodeErrors(proxy), QString());

    // The same proxy made again in one go shows the same pictures.
    QVERIFY(QFile::rename(proxy, folder.path("resumed.mp4")));
    engine.clearCompleted();
    engine.enqueue({folder.url("clip.mov")});
    QTRY_COMPARE(engine.jobs().size(), 1);
    if (change == "preset")
        runner.startWithPreset(QualityPreset::standard);
    else
        runner.start();
    QVERIFY(finished.wait(120000));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QStringList oneGoEncodes = takeEncodes(folder);
    QCOMPARE(resumedEncodes, encodedAgain.isEmpty() ? oneGoEncodes : encodedAgain);
    QCOMPARE(differingFrames(folder.path("resumed.mp4"), proxy), QList<qsizetype>());
}

void ResumeTest::keptPartsGoWithTheirJob()
{
    RunFolder folder;
    QVERIFY(!makeSource(folder).isEmpty());
    FFmpegLocator::overrideToolPathsForTesting(recordingFFmpeg(folder), QString());
    ClipRun run(folder);
    BurnInEngine& engine = run.engine;
    RunController& runner = run.runner;
    QTRY_COMPARE(engine.jobs().size(), 1);
    QVERIFY(runUntilHeldAndStop(runner, folder));
    QCOMPARE(keptParts(folder), allParts.first(2));

    engine.removeFromQueue(engine.jobs().first().id);

    QVERIFY(engine.jobs().isEmpty());
    QVERIFY(!QFileInfo::exists(keptFolder(folder)));
}

void ResumeTest::keptPartsGoOnceTheProxyIsMade()
{
    RunFolder folder;
    QVERIFY(!makeSource(folder).isEmpty());
    FFmpegLocator::overrideToolPathsForTesting(recordingFFmpeg(folder), QString());
    ClipRun run(folder);
    BurnInEngine& engine = run.engine;
    RunController& runner = run.runner;
    QTRY_COMPARE(engine.jobs().size(), 1);
    QVERIFY(runUntilHeldAndStop(runner, folder));
    // The proxy is made meanwhile without them, as by a user they are not kept for.
    QVERIFY(giveToAnotherUser(keptFolder(folder)));
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    QVERIFY(finished.wait(120000));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    QVERIFY(giveToUser(keptFolder(folder), ::geteuid()));

    // The next run that meets the source finds its proxy made, and its parts of no use.
    engine.clearCompleted();
    engine.enqueue({folder.url("clip.mov")});
    QTRY_COMPARE(engine.jobs().size(), 1);
    runner.start();
    QVERIFY(finished.wait(120000));

    QCOMPARE(engine.jobs().first().status, JobStatus::skipped());
    QVERIFY(!QFileInfo::exists(keptFolder(folder)));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ResumeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resume.moc"
