/*
 * Runs BurnInEngine and RunController end to end on real clips and checks what a run leaves
 * behind: job states, proxies, the manifest and the work area. The usual path is to put sources
 * into a fresh RunFolder, queue them, start a run and wait in the event loop for its end. Faults
 * and exact timing come from shell scripts that stand in for ffmpeg and ffprobe and exchange
 * marker files with the test. The tool override and the saved quality preset belong to the whole
 * process, so they outlast a single test unless they are put back.
 */
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "NotificationRecorder.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"
#include "media/FFmpegLocator.h"

#include "engine/BurnInEngine.h"
#include "engine/OutputLocations.h"
#include "engine/RunController.h"
#include "media/MetadataProbe.h"
#include "ui/RunEndNotice.h"
#include "ui/RunEstimate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

using namespace RunnerFixtures;

// Lets FailureKind be stored as a column of test data in failures_data() and fetched again by
// QFETCH in failures().
Q_DECLARE_METATYPE(FailureKind)

namespace {

QString videoCodec(const QString& path)
{
    return MediaFixtures::probeEntry(path, "stream=codec_name", "v:0");
}

// Text that is no number becomes 0 here, so a proxy that cannot be probed shows up as a wrong
// width in the comparison.
int videoWidth(const QString& path)
{
    return MediaFixtures::probeEntry(path, "stream=width", "v:0").toInt();
}

// An unreadable proxy gives 0.0. A check that merely asks for a short duration would pass on that,
// so such a check needs another one beside it, as the codec check in
// queueOfShortLongAndBrokenSources().
double duration(const QString& path)
{
    return MediaFixtures::probeEntry(path, "format=duration").toDouble();
}

// What failures() breaks for a row of failures_data(). The value decides which source is copied
// and which case of the switch runs between queueing and the start of the run, so a new value
// needs a row, a case and perhaps a source of its own.
enum class Fault {
    notMedia,
    deletedAfterQueueing,
    encoderFails,
    encoderMissing,
    causeBeforeProgress,
    joinFails,
    folderCannotBeCreated,
    readOnlyOutputFolder,
    fullDisk,
};

// The states a job went through, each change once, in order.
class StateRecorder {
public:
    // The connection captures this and is tied to the engine, not to the recorder. The recorder
    // must therefore stay where it is, and alive, for as long as the engine may still emit
    // jobChanged.
    StateRecorder(BurnInEngine& engine, const QUuid& id)
    {
        QObject::connect(&engine, &BurnInEngine::jobChanged, &engine, [this, &engine, id] {
            // The slot does not look at which job the signal was about but asks for its own, which
            // may have been removed from the queue by then.
            const std::optional<ProxyJob> job = engine.job(id);
            // The signal also comes for changes that leave the state alone. Comparing with the
            // last entry folds repeats: probing, probing, encoding is recorded as probing,
            // encoding.
            if (job && (states.isEmpty() || states.last() != job->status.state()))
                states.append(job->status.state());
        });
    }

    QList<JobStatus::State> states;
};

} // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data supplies the
// rows for the slot of the same name, initTestCase() runs once before the tests, and cleanup()
// runs after every test and after every row of one.
class QueueRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void outputLocations_data();
    void outputLocations();
    void processesAJobIntoAProxy();
    void queueOfShortLongAndBrokenSources();
    void existingProxyIsSkipped();
    void failures_data();
    void failures();
    void staleTemporaryFileIsRemovedBeforeProbing();
    void runTakesItsSnapshotAndWhatIsQueuedMeanwhile();
    void runEncodesTheJobsItCounts();
    void nextRunStartsAsTheLastEnds();
    void longSourcesAreChunked_data();
    void longSourcesAreChunked();
    void aJoinDoesNotHoldBackTheNextEncode();
    void aSilentSoundPassStillReportsProgress();
    void theNextSourceIsReadWhileAnEncodeRuns();
    void asManySourcesAreReadAtOnceAsEncodesAreFree_data();
    void asManySourcesAreReadAtOnceAsEncodesAreFree();
    void everyPlaceHasASourceReadAheadForIt();
    void theCheckOfAnEncodeLeavesItsPlaceToTheNext();
    void killedRunLeavesNoPartialProxy();
    void soundOutlastingThePictureIsNoEmptyChunk();
    void endingARunLeavesNothingPartial_data();
    void endingARunLeavesNothingPartial();
    void anOutputFolderTheRunMadeGoesWhenLeftEmpty_data();
    void anOutputFolderTheRunMadeGoesWhenLeftEmpty();

private:
    QString clip(const QString& name) const { return m_clips.filePath(name); }
    // True once the chunked encode of folder's long.mov is writing its first part.
    static bool chunkEncodeIsUnderWay(const RunFolder& folder);

    // Holds the clips that initTestCase() encodes once. Tests copy them into their own RunFolder
    // and work on the copy, so that one test cannot spoil the source of the next.
    QTemporaryDir m_clips;
};

void QueueRunnerTest::initTestCase()
{
    // The smallest proxies encode fastest; tests that need another preset choose it.
    QualityPresets::setSaved(QualityPreset::tiny);
    QVERIFY(makeClip(clip("short.mov"), 3));
    // At 91 seconds this clip is just past the 90 seconds that still go through in one pass, so
    // its encode is cut into chunks and joined. Two frames a second make that 182 frames, which
    // keeps the encode quick in spite of the length.
    QVERIFY(makeClip(clip("long.mov"), 91, 2, false));
}

// Runs even when a test has returned early from a failed check. Without it the next test would be
// pointed at a script in a folder that is gone. The scripts also take the real tool's path from
// FFmpegLocator while they are written, and would pick up an earlier script instead.
void QueueRunnerTest::cleanup()
{
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
}

void QueueRunnerTest::outputLocations_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<QString>("finalOutput");
    QTest::addColumn<QString>("tmpOutput");
    // The proxy goes into burnin_proxies beside the source, with the extension replaced by
    // _proxy.mp4. The temporary name is the same with .tmp_ in front, in the same folder.
    QTest::newRow("camera file") << "/Volumes/Card/A001.MOV" << "/Volumes/Card/burnin_proxies"
                                 << "/Volumes/Card/burnin_proxies/A001_proxy.mp4"
                                 << "/Volumes/Card/burnin_proxies/.tmp_A001_proxy.mp4";
    QTest::newRow("case kept, any extension") << "/media/Day 2/Take.mxf" << "/media/Day 2/burnin_proxies"
                                              << "/media/Day 2/burnin_proxies/Take_proxy.mp4"
                                              << "/media/Day 2/burnin_proxies/.tmp_Take_proxy.mp4";
    QTest::newRow("only the last extension goes") << "/cards/a.b.mp4" << "/cards/burnin_proxies"
                                                  << "/cards/burnin_proxies/a.b_proxy.mp4"
                                                  << "/cards/burnin_proxies/.tmp_a.b_proxy.mp4";
    // 251 bytes: the proxy's name and its temporary name would pass 255.
    const QString x247(247, 'x');
    // The whole name would have 247 + 10 bytes with _proxy.mp4, two too many. Cut, it is 236 + 9
    // for the tilde and eight digits + 10, which is 255 exactly. The temporary name also carries
    // the 5 bytes of .tmp_, so it keeps 231. Each name has digits of its own, so one cannot be
    // made from the other by adding the prefix.
    QTest::newRow("longest names are cut") << "/c/" + x247 + ".mov" << "/c/burnin_proxies"
                                           << "/c/burnin_proxies/" + x247.left(236) + "~0512ebe3_proxy.mp4"
                                           << "/c/burnin_proxies/.tmp_" + x247.left(231) + "~1444e7f0_proxy.mp4";
    // 248 bytes of two-byte characters: cut between characters.
    const QString e124(124, QChar(0xe9));
    // The limit counts bytes of UTF-8, not characters. The proxy keeps 118 characters: 236 + 9 +
    // 10 = 255. The temporary name has room for 231 bytes, which is an odd number, so it keeps 115
    // characters (230 bytes) and ends at 254 rather than split the next one.
    QTest::newRow("cut between characters") << "/c/" + e124 + ".mov" << "/c/burnin_proxies"
                                            << "/c/burnin_proxies/" + e124.left(118) + "~8eee7f72_proxy.mp4"
                                            << "/c/burnin_proxies/.tmp_" + e124.left(115) + "~702bfd55_proxy.mp4";
}

void QueueRunnerTest::outputLocations()
{
    QFETCH(QString, source);
    QFETCH(QString, outDir);
    QFETCH(QString, finalOutput);
    QFETCH(QString, tmpOutput);
    const OutputLocations locations = OutputLocations::forSource(source);
    QCOMPARE(locations.outDir, outDir);
    QCOMPARE(locations.finalOutput, finalOutput);
    QCOMPARE(locations.tmpOutput, tmpOutput);
}

void QueueRunnerTest::processesAJobIntoAProxy()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("A001.MOV")));
    BurnInEngine engine;
    engine.setQualityPreset(QualityPreset::smaller);
    engine.enqueue({folder.url("A001.MOV")});
    const QUuid id = engine.jobs().first().id;
    StateRecorder recorder(engine, id);
    // A job is done once its log line is in: one whose line cannot be written fails.
    qsizetype manifestLinesAtDone = -1;
    // The count is taken inside the signal, at the moment the job is first seen as done. Counting
    // after the run would not show whether the line came before or after that state. The -1 marks
    // that done has not been seen yet, so later signals do not overwrite the first count.
    connect(&engine, &BurnInEngine::jobChanged, this, [&] {
        if (engine.job(id)->status == JobStatus::done() && manifestLinesAtDone < 0)
            manifestLinesAtDone = folder.manifestLines().size();
    });

    RunController runner(&engine);
    runner.start();
    // The run keeps the preset it started with.
    engine.setQualityPreset(QualityPreset::tiny);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isRunning(), 60000);
    // Nothing that was still on its way may change the finished job.
    QCoreApplication::processEvents();

    const ProxyJob job = *engine.job(id);
    QCOMPARE(job.status, JobStatus::done());
    QCOMPARE(job.progress, 1.0);
    QVERIFY(!job.etaSeconds);
    QVERIFY(!job.errorDetail);
    // Just the first two states and the last are fixed. Whatever the job goes through between
    // encoding and done is left open, so a further step there does not break this test.
    QCOMPARE(recorder.states.mid(0, 2), QList({JobStatus::State::probing, JobStatus::State::encoding}));
    QCOMPARE(recorder.states.last(), JobStatus::State::done);
    // Two lines are the header and this job's record.
    QCOMPARE(manifestLinesAtDone, 2);

    const QString proxy = folder.outPath("A001_proxy.mp4");
    QCOMPARE(videoCodec(proxy), QString("h264"));
    // Narrower than the preset's 720, the source keeps its width.
    QCOMPARE(videoWidth(proxy), 160);
    QVERIFY(qAbs(duration(proxy) - 3.0) < 0.3);
    // Hidden entries are listed too, so a leftover .tmp_ file or work area beside the two expected
    // files makes the comparison fail.
    const QStringList outputs = QDir(folder.outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(outputs, QStringList({"A001_proxy.mp4", "manifest.csv"}));
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    QCOMPARE(manifest->size(), 2);
    QCOMPARE(manifest->at(1).mid(0, 2), QStringList({"A001.MOV", "A001_proxy.mp4"}));
    // Field 7 of a record is the status. value() gives an empty string for a record that is too
    // short, where at() would abort the whole test program.
    QCOMPARE(manifest->at(1).value(7), QString("done"));
}

// Mixes the three kinds of source in one run: one that is encoded in a single pass, one that is
// chunked and one that fails. The broken one must not keep the others from finishing, and the
// notice at the end must count both outcomes.
void QueueRunnerTest::queueOfShortLongAndBrokenSources()
{
    const QString whyNot = NotificationRecorder::whyBusIsUnfit();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("The notification server cannot be stood in for: " + whyNot));
    NotificationRecorder notifications;
    QVERIFY(notifications.start());
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("short.mov")));
    QVERIFY(QFile::copy(clip("long.mov"), folder.path("long.mov")));
    QVERIFY(writeFile(folder.path("broken.mov"), QByteArray(4096, 'x')));
    BurnInEngine engine;
    // With an empty name the URL is that of the folder itself, so this queues a folder and expects
    // the engine to find the three sources in it.
    engine.enqueue({folder.url(QString())});
    QCOMPARE(engine.jobs().size(), 3);

    // As the window runs it: the notice comes from the window's side.
    RunController runner(&engine);
    // Must exist before the run starts, because it follows the engine and the runner from outside.
    // It is declared after both, so it is also destroyed before them.
    RunEndNotice notice(&engine, &runner, {});
    QSignalSpy finished(&runner, &RunController::runFinished);
    runner.start();
    QVERIFY(finished.wait(120000));

    for (const QString& name : {QString("short"), QString("long")}) {
        const QString proxy = folder.outPath(name + "_proxy.mp4");
        QCOMPARE(videoCodec(proxy), QString("h264"));
        // Holds for both names at once: the long proxy must pass 90 seconds and the short one must
        // not. A join that lost a chunk would leave the long one below that.
        QCOMPARE(duration(proxy) > 90.0, name == "long");
    }
    QStringList statusFields;
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    QCOMPARE(manifest->size(), 4);
    for (const QStringList& record : manifest->mid(1))
        statusFields << record.value(0) + ": " + record.value(7);
    // Jobs are logged as they finish, which need not be the order they were queued in, so the
    // records are sorted before they are compared.
    statusFields.sort();
    QCOMPARE(statusFields, QStringList({"broken.mov: failed: metadata", "long.mov: done", "short.mov: done"}));
    for (const ProxyJob& job : engine.jobs()) {
        if (job.sourceName() == "broken.mov")
            QVERIFY(job.errorDetail && job.errorDetail->contains("Invalid data found when processing input"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(notifications.calls.size(), 1, 10000);
    QCOMPARE(notifications.calls.first().body, QString("2 done, 1 failed."));
    notifications.stop();
}

void QueueRunnerTest::existingProxyIsSkipped()
{
    RunFolder folder;
    // Not media at all: a skip must come before any probing.
    QVERIFY(writeFile(folder.path("clip.mov"), "not a video"));
    QVERIFY(QDir().mkpath(folder.outDir()));
    QVERIFY(makeClip(folder.outPath("clip_proxy.mp4"), 1.0));
    // The bytes are kept to compare them after the run. A proxy encoded anew would differ in
    // content even if it had the same name.
    const QByteArray earlierProxy = readFile(folder.outPath("clip_proxy.mp4"));
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::skipped());
    QCOMPARE(job.status.label(), QString("Already done"));
    QCOMPARE(job.progress, 1.0);
    QVERIFY(!job.etaSeconds);
    QVERIFY(!job.errorDetail);
    QCOMPARE(readFile(folder.outPath("clip_proxy.mp4")), earlierProxy);
    // A skipped job counts as complete, with progress 1.0, but adds no record. As it is the sole
    // job here, the manifest is not even created.
    QVERIFY(!QFileInfo::exists(folder.outPath("manifest.csv")));
}

void QueueRunnerTest::failures_data()
{
    QTest::addColumn<Fault>("fault");
    // A pattern; <out> stands for the output folder.
    QTest::addColumn<QString>("reason");
    // Searched for anywhere in the error detail, unlike the reason, which has to match as a whole.
    // A row that cares about the entire text therefore sets ^ and $ itself.
    QTest::addColumn<QString>("detailPattern");
    // An empty status means that no manifest record is expected at all, and failures() ends early
    // for such a row.
    QTest::addColumn<QString>("manifestStatus");

    QTest::addColumn<FailureKind>("kind");
    QTest::newRow("not media") << Fault::notMedia << "could not read metadata: not a video file"
                               << "Invalid data found when processing input" << "failed: metadata"
                               << FailureKind::notAVideo;
    QTest::newRow("source deleted after queueing")
        << Fault::deletedAfterQueueing << "could not read metadata: the file is gone" << "No such file or directory"
        << "failed: metadata" << FailureKind::sourceGone;
    QTest::newRow("encoder fails") << Fault::encoderFails << "encode error" << "fake encoder failure"
                                   << "failed: encode error" << FailureKind::toolFailed;
    QTest::newRow("encoder cannot be started")
        << Fault::encoderMissing << "encode error: ffmpeg could not be started"
        << "^Cannot start .*/no-such-ffmpeg: No such file or directory$" << "failed: encode error"
        << FailureKind::toolMissing;
    // Progress lines go on long after ffmpeg printed what went wrong.
    QTest::newRow("cause before progress lines") << Fault::causeBeforeProgress << "encode error"
                                                 << "the real cause" << "failed: encode error"
                                                 << FailureKind::toolFailed;
    QTest::newRow("join of the chunks fails") << Fault::joinFails << "encode error" << "^concat.txt: join refused$"
                                              << "failed: encode error" << FailureKind::toolFailed;
    // Without an output folder there is no log either.
    QTest::newRow("output folder cannot be created") << Fault::folderCannotBeCreated << "burnin_proxies is not a folder"
                                                     << "burnin_proxies is in the way" << ""
                                                     << FailureKind::cannotWrite;
    QTest::newRow("read-only output folder") << Fault::readOnlyOutputFolder
                                             << "cannot write to <out>: (Read-only file system|Permission denied)"
                                             << "Read-only file system|Permission denied" << ""
                                             << FailureKind::cannotWrite;
    // A size limit, not a full disk: ffmpeg's words are all there is.
    QTest::newRow("file size limit") << Fault::fullDisk << "encode error" << "File too large"
                                     << "failed: encode error" << FailureKind::toolFailed;
}

// Each row goes through the same steps: copy a source, queue it, bring in the fault, run to the
// end, undo the fault, then check the job, the files and the manifest. The fault comes after
// queueing, so it is the run that meets it and not enqueue().
void QueueRunnerTest::failures()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    QFETCH(QString, detailPattern);
    QFETCH(QString, manifestStatus);
    QFETCH(FailureKind, kind);

    RunFolder folder;
    // A join takes place only for a chunked source, so that fault needs the long clip. The others
    // use the short one, or bytes that are no media.
    if (fault == Fault::notMedia)
        QVERIFY(writeFile(folder.path("clip.mov"), QByteArray(4096, 'x')));
    else if (fault == Fault::joinFails)
        QVERIFY(QFile::copy(clip("long.mov"), folder.path("clip.mov")));
    else
        QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    // Declared outside the switch because the limit holds for as long as the object lives, and it
    // has to cover the whole run.
    std::unique_ptr<FileSizeLimit> sizeLimit;
    switch (fault) {
    case Fault::notMedia:
        break;
    case Fault::deletedAfterQueueing:
        QVERIFY(QFile::remove(folder.path("clip.mov")));
        break;
    case Fault::encoderFails:
        // Only ffmpeg is replaced. The null second path leaves ffprobe as it is, so the source is
        // still read properly and the job gets as far as its encode before it fails.
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(folder.path(), "ffmpeg", "echo 'fake encoder failure' >&2; exit 1"), QString());
        break;
    case Fault::encoderMissing:
        FFmpegLocator::overrideToolPathsForTesting(folder.path("no-such-ffmpeg"), QString());
        break;
    case Fault::joinFails:
        // The script looks at all its arguments joined into one string. A call that mentions
        // concat fails, and every other call is handed on, so the chunks are really encoded before
        // the join refuses. The real path is put into the script before the override takes effect;
        // otherwise the script would call itself.
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(folder.path(), "ffmpeg",
                          QString("case \"$*\" in *concat*) echo 'concat.txt: join refused' >&2; exit 1;; esac\n"
                                  "exec '%1' \"$@\"")
                              .arg(FFmpegLocator::ffmpegPath())),
            QString());
        break;
    case Fault::causeBeforeProgress:
        // After the cause come 40 rounds of two progress lines, one ended by a carriage return and
        // one by a newline. Keeping just the last lines of the output would lose the cause among
        // these 80, so progress has to be filtered out in both forms. The check for speed= further
        // down makes sure of that.
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(folder.path(), "ffmpeg",
                          "echo 'the real cause' >&2; for i in $(seq 40); do "
                          "printf 'frame=%d fps=25 q=28.0 size=1kB time=00:00:01.00 bitrate=8kbits/s speed=1x\\r' $i >&2; "
                          "echo 'size=1kB time=00:00:01.00 bitrate=8kbits/s speed=1x' >&2; done; exit 1"),
            QString());
        break;
    case Fault::folderCannotBeCreated:
        // A plain file occupies the path of the output folder, so the folder can neither be made
        // nor be used.
        QVERIFY(writeFile(folder.outDir(), "a file where the folder would go"));
        break;
    case Fault::readOnlyOutputFolder: {
        QVERIFY(QDir().mkpath(folder.outDir()));
        const QString whyNot = makeReadOnly(folder.outDir());
        if (!whyNot.isEmpty())
            QSKIP(qPrintable("A read-only folder cannot be made here: " + whyNot));
        // Proves that the folder really refuses writes before the run depends on it. Otherwise a
        // user who may write regardless of permissions would see the job succeed and the test fail
        // for the wrong reason.
        QVERIFY(!writeFile(folder.outPath("probe"), "x"));
        break;
    }
    case Fault::fullDisk:
        // 16384 bytes are too few for the proxy of the short clip but plenty for the manifest,
        // which must still take the record of the failure.
        sizeLimit = std::make_unique<FileSizeLimit>(16 * 1024);
        break;
    }

    // The result is kept and checked only after the limit and the read-only folder are undone. A
    // failing QVERIFY returns at once, which would leave a folder that cannot be cleaned up.
    const bool ended = runToEnd(engine);
    sizeLimit.reset();
    if (fault == Fault::readOnlyOutputFolder)
        makeWritable(folder.outDir());
    QVERIFY(ended);

    const ProxyJob job = engine.jobs().first();
    // The folder's path is escaped so that a dot or a plus in it stands for itself. Note that
    // replace() changes reason in place: the later test for its beginning sees the filled-in text,
    // which is unharmed because <out> does not stand at the start of any row.
    const QRegularExpression reasonPattern(
        QRegularExpression::anchoredPattern(reason.replace("<out>", QRegularExpression::escape(folder.outDir()))));
    QVERIFY(job.status.isFailed());
    QVERIFY2(reasonPattern.match(job.status.reason()).hasMatch(), qPrintable(job.status.reason()));
    QCOMPARE(job.status.label(), "Failed: " + job.status.reason());
    QCOMPARE(job.failureKind, std::optional(kind));
    QVERIFY(!job.etaSeconds);
    QVERIFY2(job.errorDetail && job.errorDetail->contains(QRegularExpression(detailPattern)),
             qPrintable(job.errorDetail.value_or("(none)")));
    QVERIFY(!job.errorDetail->contains("speed="));
    // A job that fails while its source is being read has not encoded anything, so its progress
    // must still be at the start. For the other faults the progress is not checked.
    if (reason.startsWith("could not read metadata"))
        QCOMPARE(job.progress, 0.0);
    QVERIFY(!QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
    QVERIFY(!QFileInfo::exists(folder.outPath(".tmp_clip_proxy.mp4")));

    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    // With nowhere to write, the log is missing too. manifestRecords() then gives an empty list,
    // which is not the same as the missing value that the check above rejects.
    if (manifestStatus.isEmpty()) {
        QVERIFY(manifest->isEmpty());
        return;
    }
    QCOMPARE(manifest->size(), 2);
    // A failed job is logged with the name its proxy would have had, even though no such file
    // exists.
    QCOMPARE(manifest->at(1).mid(0, 2), QStringList({"clip.mov", "clip_proxy.mp4"}));
    QCOMPARE(manifest->at(1).value(7), manifestStatus);
}

void QueueRunnerTest::staleTemporaryFileIsRemovedBeforeProbing()
{
    RunFolder folder;
    // The source cannot be read, so the job ends before any encode. The leftover thus cannot have
    // gone by being overwritten or renamed by ffmpeg; the run itself must have removed it.
    QVERIFY(writeFile(folder.path("clip.mov"), "not a video"));
    QVERIFY(QDir().mkpath(folder.outDir()));
    QVERIFY(writeFile(folder.outPath(".tmp_clip_proxy.mp4"), "left by a run that was cut short"));
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    QVERIFY(runToEnd(engine));

    QCOMPARE(engine.jobs().first().status, JobStatus::failed("could not read metadata: not a video file"));
    QVERIFY(!QFileInfo::exists(folder.outPath(".tmp_clip_proxy.mp4")));
}

// Five jobs cover the ways a queue can change around a start: a stays, b is unticked after the
// start, c is added after it, d is removed after it, and e is unticked before it.
void QueueRunnerTest::runTakesItsSnapshotAndWhatIsQueuedMeanwhile()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("a.mov")));
    QVERIFY(writeFile(folder.path("b.mov"), "not a video"));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("c.mov")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("d.mov")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("e.mov")));
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    engine.enqueue({folder.url("b.mov")});
    engine.enqueue({folder.url("d.mov")});
    engine.enqueue({folder.url("e.mov")});
    const QUuid a = engine.jobs().at(0).id;
    const QUuid b = engine.jobs().at(1).id;
    const QUuid d = engine.jobs().at(2).id;
    const QUuid e = engine.jobs().at(3).id;
    // A queued job starts out selected, so toggling once takes e out before the run has chosen its
    // jobs.
    engine.toggleSelected(e);
    QSignalSpy runningChanged(&engine, &BurnInEngine::isRunningChanged);
    RunController runner(&engine);

    runner.start();
    QVERIFY(engine.isRunning());
    // All of this happens before the run's first step, which needs this thread:
    // a second start does nothing, a deselected job of the snapshot stays in
    // the run, a removed one leaves it, and a job queued meanwhile joins it.
    runner.start();
    engine.toggleSelected(b);
    engine.removeFromQueue(d);
    engine.enqueue({folder.url("c.mov")});
    const QUuid c = engine.jobs().last().id;
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isRunning(), 60000);

    // Exactly one change to running and one back. Had the second start() begun a run of its own,
    // there would be more.
    QCOMPARE(runningChanged.size(), 2);
    QCOMPARE(runningChanged.at(0).at(0).toBool(), true);
    QCOMPARE(runningChanged.at(1).at(0).toBool(), false);
    QCOMPARE(engine.job(a)->status, JobStatus::done());
    QCOMPARE(engine.job(b)->status, JobStatus::failed("could not read metadata: not a video file"));
    QVERIFY(!engine.job(d));
    QCOMPARE(engine.job(c)->status, JobStatus::done());
    // A job outside the run is left as it was, ready for a later run.
    QCOMPARE(engine.job(e)->status, JobStatus::queued());
    QCOMPARE(engine.job(e)->progress, 0.0);
    QVERIFY(!QFileInfo::exists(folder.outPath("d_proxy.mp4")));
    QVERIFY(!QFileInfo::exists(folder.outPath("e_proxy.mp4")));
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    QStringList names;
    for (const QStringList& record : manifest->mid(1))
        names << record.value(0);
    names.sort();
    QCOMPARE(names, QStringList({"a.mov", "b.mov", "c.mov"}));
}

void QueueRunnerTest::runEncodesTheJobsItCounts()
{
    RunFolder folder;
    QVERIFY(writeFile(folder.path("broken.mov"), "not a video"));
    for (const char* name : {"held.mov", "next.mov", "unticked.mov", "outside.mov", "added.mov"})
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
    // The real encoder; held.mov's encode waits until the test opens the gate.
    const QString waiting = folder.path("held encode waits");
    const QString gate = folder.path("gate open");
    // The script creates one file to say that held.mov has reached its encode, then sleeps in
    // steps until the other file appears. The loop has no limit, so a test that goes on waiting
    // for the run must open the gate first. The paths are quoted because these file names contain
    // spaces.
    const QString heldEncode = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("case \"$*\" in\n"
                       "*held.mov*) : > '%1'; while [ ! -e '%2' ]; do sleep 0.1; done;;\n"
                       "esac\n"
                       "exec '%3' \"$@\"")
            .arg(waiting, gate, FFmpegLocator::ffmpegPath()));
    FFmpegLocator::overrideToolPathsForTesting(heldEncode, QString());
    BurnInEngine engine;
    RunController runner(&engine);
    // With a single place, held.mov blocks every later encode. The queue therefore stands still
    // while the test changes it.
    runner.setMaxEncodes(1);
    for (const char* name : {"broken.mov", "held.mov", "next.mov", "unticked.mov", "outside.mov"})
        engine.enqueue({folder.url(name)});
    // Gives a null id for a name that is not queued, which matches no job.
    const auto idOf = [&engine](const QString& name) {
        for (const ProxyJob& job : engine.jobs()) {
            if (job.sourceName() == name)
                return job.id;
        }
        return QUuid();
    };
    engine.toggleSelected(idOf("outside.mov"));
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    // broken.mov has failed and held.mov encodes: the run is under way.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(waiting), 30000);
    QCOMPARE(engine.job(idOf("broken.mov"))->status, JobStatus::failed("could not read metadata: not a video file"));
    QCOMPARE(engine.job(idOf("held.mov"))->status, JobStatus::encoding());
    // A job of the run unticked, one added and unticked, a failed one retried.
    engine.toggleSelected(idOf("unticked.mov"));
    engine.enqueue({folder.url("added.mov")});
    engine.toggleSelected(idOf("added.mov"));
    // The retried job must go back into the run it failed in, and be counted once there, not
    // twice.
    engine.retry(idOf("broken.mov"));

    // Unticking takes no job out of the run. The jobs counted in it, by the
    // estimate too, are the jobs it encodes.
    const QStringList inRun{"broken.mov", "held.mov", "next.mov", "unticked.mov", "added.mov"};
    QStringList counted;
    for (const ProxyJob& job : engine.jobs()) {
        if (engine.isInRun(job.id))
            counted << job.sourceName();
    }
    QCOMPARE(counted, inRun);
    // Six jobs are queued by now and outside.mov is not in the run, which leaves five. This has to
    // agree with the names counted through isInRun() above.
    QCOMPARE(RunEstimate::workOf(engine.jobs(), engine.jobsInRun()).total, 5.0);
    QVERIFY(writeFile(gate, QByteArray()));
    QVERIFY(finished.wait(120000));

    QStringList outcomes;
    for (const ProxyJob& job : engine.jobs())
        outcomes << job.sourceName() + ": " + job.status.label();
    QCOMPARE(outcomes,
             QStringList({"broken.mov: Failed: could not read metadata: not a video file", "held.mov: Done",
                          "next.mov: Done", "unticked.mov: Done", "outside.mov: Queued", "added.mov: Done"}));
    QVERIFY(!QFileInfo::exists(folder.outPath("outside_proxy.mp4")));
    // The retried job was read twice, once before its retry and once after.
    const std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY(records);
    QStringList names;
    for (const QStringList& record : records->mid(1))
        names << record.value(0);
    std::sort(names.begin(), names.end());
    QCOMPARE(names, QStringList({"added.mov", "broken.mov", "broken.mov", "held.mov", "next.mov", "unticked.mov"}));
}

void QueueRunnerTest::nextRunStartsAsTheLastEnds()
{
    RunFolder folder;
    QVERIFY(writeFile(folder.path("first.mov"), "not a video"));
    QVERIFY(writeFile(folder.path("second.mov"), "not a video"));
    BurnInEngine engine;
    RunController runner(&engine);
    engine.enqueue({folder.url("first.mov")});
    // As a window could: the end of one run starts the next, from within the notice of that end.
    int runsEnded = 0;
    // The run must already count as over when runFinished is emitted. If it did not, the start()
    // in this slot would be ignored like any second start, runsEnded would stay at 1 and the wait
    // below would time out. The counter keeps the second end from starting a third run.
    connect(&runner, &RunController::runFinished, this, [&] {
        if (++runsEnded == 1) {
            engine.enqueue({folder.url("second.mov")});
            runner.start();
        }
    });

    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(runsEnded, 2, 60000);

    QCOMPARE(engine.jobs().at(0).status, JobStatus::failed("could not read metadata: not a video file"));
    QCOMPARE(engine.jobs().at(1).status, JobStatus::failed("could not read metadata: not a video file"));
}

void QueueRunnerTest::longSourcesAreChunked_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("durationField");
    // At 2 frames a second a chunk holds 180 frames.
    QTest::newRow("exactly 90 seconds: one pass") << 90.0 << false << "90.0";
    // 90.5 seconds are 181 frames, one more than a chunk holds, so this is the shortest step past
    // the limit at this frame rate.
    QTest::newRow("90.5 seconds: chunks") << 90.5 << true << "90.5";
}

void QueueRunnerTest::longSourcesAreChunked()
{
    QFETCH(double, seconds);
    QFETCH(bool, chunked);
    QFETCH(QString, durationField);
    RunFolder folder;
    QVERIFY(makeClip(folder.path("clip.mov"), seconds, 2, false));
    // Makes sure the clip has the length the row is about, because a clip off by one frame would
    // fall on the other side of the limit. Comparing doubles exactly works here, as 90.0 and 90.5
    // both have an exact binary form.
    QCOMPARE(std::get<ProbedMetadata>(MetadataProbe::probe(folder.path("clip.mov"))).duration, seconds);
    // The real encoder, with every command line written down.
    const QString recordingFFmpeg = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("echo \"$@\" >> '%1'\nexec '%2' \"$@\"").arg(folder.path("calls.txt"), FFmpegLocator::ffmpegPath()));
    FFmpegLocator::overrideToolPathsForTesting(recordingFFmpeg, QString());
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    QVERIFY(runToEnd(engine));

    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QString calls = QString::fromUtf8(readFile(folder.path("calls.txt")));
    // A chunk is encoded by seeking to its start with -ss and is written as a numbered part. A
    // single pass needs neither, so both marks must appear together or not at all.
    QCOMPARE(calls.contains(" -ss "), chunked);
    QCOMPARE(calls.contains("part_0000.mp4"), chunked);
    const QString proxy = folder.outPath("clip_proxy.mp4");
    QCOMPARE(videoCodec(proxy), QString("h264"));
    // One frame lasts 0.5 seconds at this rate, so the tolerance allows the proxy to be off by a
    // single frame and no more.
    QVERIFY(qAbs(duration(proxy) - seconds) < 0.6);
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    QCOMPARE(manifest->value(1).value(4), durationField);
}

void QueueRunnerTest::aJoinDoesNotHoldBackTheNextEncode()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("long.mov"), folder.path("long.mov")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("short.mov")));
    // The real encoder, with a slow join and the short source's encode written down.
    const QString events = folder.path("events.txt");
    // The join runs the real encoder without exec, since the script has to go on and note the end.
    // Its exit code is saved first because the echo would replace it. The three seconds of sleep
    // give the short encode ample time to begin while the join is still going.
    const QString slowJoin = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("case \"$*\" in\n"
                       "*concat*) echo 'join begins' >> '%1'; sleep 3; '%2' \"$@\"; code=$?; "
                       "echo 'join ends' >> '%1'; exit $code;;\n"
                       "*short.mov*) echo 'short encode begins' >> '%1';;\n"
                       "esac\n"
                       "exec '%2' \"$@\"")
            .arg(events, FFmpegLocator::ffmpegPath()));
    FFmpegLocator::overrideToolPathsForTesting(slowJoin, QString());
    BurnInEngine engine;
    RunController runner(&engine);
    // One encode at a time: only the finish running beside it lets the next start.
    runner.setMaxEncodes(1);
    engine.enqueue({folder.url("long.mov"), folder.url("short.mov")});
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QVERIFY(finished.wait(120000));

    QCOMPARE(engine.jobs().at(0).status, JobStatus::done());
    QCOMPARE(engine.jobs().at(1).status, JobStatus::done());
    // The short source, read while the long one encoded, may even begin before the join.
    QStringList order = QString::fromUtf8(readFile(events)).split('\n', Qt::SkipEmptyParts);
    // The three events are the two ends of the join and the start of the short encode. Had the
    // short source waited for the join, its line would come last, so finding the end of the join
    // there is the proof. The order of the other two is left open.
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.takeLast(), QString("join ends"));
    order.sort();
    QCOMPARE(order, QStringList({"join begins", "short encode begins"}));
    QCOMPARE(folder.manifestLines().size(), 3);
}

void QueueRunnerTest::aSilentSoundPassStillReportsProgress()
{
    RunFolder folder;
    QVERIFY(makeClip(folder.path("long.mov"), 91, 2, true));
    // The real encoder. The sound pass, once encoded, says nothing until it
    // is let go; the chunks begin only then, so that nothing else speaks
    // for the job meanwhile. The sound waits 30 s at the most, and is no
    // longer silent once it stops waiting; the chunks wait twice as long.
    const QString silent = folder.path("sound is silent");
    const QString letGo = folder.path("let go");
    // Builds a shell loop that polls ten times a second, so 30 seconds become 300 turns. The limit
    // keeps a failing test from hanging until the run times out.
    const auto waitForLetGo = [&letGo](int seconds) {
        return QStringLiteral("n=0; while [ ! -e '%1' ] && [ $n -lt %2 ]; do sleep 0.1; n=$((n+1)); done")
            .arg(letGo)
            .arg(seconds * 10);
    };
    const QString silentSound = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("case \"$*\" in\n"
                       "*audio.m4a*) '%1' \"$@\"; code=$?; touch '%2'; %3; rm '%2'; exit $code;;\n"
                       "*part_*) %4;;\n"
                       "esac\n"
                       "exec '%1' \"$@\"")
            .arg(FFmpegLocator::ffmpegPath(), silent, waitForLetGo(30), waitForLetGo(60)));
    FFmpegLocator::overrideToolPathsForTesting(silentSound, QString());
    BurnInEngine engine;
    RunController runner(&engine);
    engine.enqueue({folder.url("long.mov")});
    int reportsWhileSilent = 0;
    // Reports count only while the sound marker exists and the release does not. The third one
    // writes the release, after which no report counts any more, so the total stays at exactly 3.
    // If too few come, the sound pass gives up after its 30 seconds, removes its marker and the
    // total stays below 3.
    connect(&engine, &BurnInEngine::jobProgressed, &engine, [&] {
        if (!QFileInfo::exists(silent) || QFileInfo::exists(letGo))
            return;
        if (++reportsWhileSilent == 3)
            QVERIFY(writeFile(letGo, ""));
    });
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QVERIFY(finished.wait(120000));

    QCOMPARE(reportsWhileSilent, 3);
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
}

// ffmpeg creates the part when it opens its output, so the file shows that the encode has begun
// and says nothing about whether it is complete.
bool QueueRunnerTest::chunkEncodeIsUnderWay(const RunFolder& folder)
{
    return folder.workFileExists("long", "part_0000.mp4");
}

void QueueRunnerTest::theNextSourceIsReadWhileAnEncodeRuns()
{
    RunFolder folder;
    for (const char* name : {"a.mov", "b.mov", "c.mov"})
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
    // The real tools; a's encode is slow, and b's read and encode are written down.
    const QString events = folder.path("events.txt");
    // The two seconds for a.mov leave time for b.mov to be read and removed while the only place
    // is taken. c.mov matches no pattern and passes straight through.
    const QString slowEncode = writeFakeTool(folder.path(), "ffmpeg",
                                             QStringLiteral("case \"$*\" in\n"
                                                            "*a.mov*) sleep 2;;\n"
                                                            "*b.mov*) echo 'b encode begins' >> '%1';;\n"
                                                            "esac\n"
                                                            "exec '%2' \"$@\"")
                                                 .arg(events, FFmpegLocator::ffmpegPath()));
    const QString readingProbe = writeFakeTool(folder.path(), "ffprobe",
                                               QStringLiteral("case \"$*\" in\n"
                                                              "*b.mov*) echo 'b read' >> '%1';;\n"
                                                              "esac\n"
                                                              "exec '%2' \"$@\"")
                                                   .arg(events, FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(slowEncode, readingProbe);
    BurnInEngine engine;
    RunController runner(&engine);
    runner.setMaxEncodes(1);
    engine.enqueue({folder.url("a.mov"), folder.url("b.mov"), folder.url("c.mov")});
    const QUuid b = engine.jobs().at(1).id;
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    // b is read while a encodes, and still waits its turn as queued: the
    // user may still take it out of the run.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(events).contains("b read"), 30000);
    QCOMPARE(engine.job(b)->status, JobStatus::queued());
    QCOMPARE(engine.jobs().at(0).status, JobStatus::encoding());
    // b has been read by now but has no place yet. Removing it has to discard the result of that
    // read, and the place must go to c instead.
    engine.removeFromQueue(b);
    QVERIFY(finished.wait(60000));

    QVERIFY(!engine.job(b));
    QCOMPARE(engine.jobs().size(), 2);
    QCOMPARE(engine.jobs().at(0).status, JobStatus::done());
    QCOMPARE(engine.jobs().at(1).status, JobStatus::done());
    QVERIFY(!readFile(events).contains("b encode begins"));
    QVERIFY(!QFileInfo::exists(folder.outPath("b_proxy.mp4")));
    const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
    QVERIFY(manifest);
    QStringList names;
    for (const QStringList& record : manifest->mid(1))
        names << record.value(0);
    // Not sorted, so the order is checked as well: with one place, a.mov is logged before c.mov.
    QCOMPARE(names, QStringList({"a.mov", "c.mov"}));
    // Nothing of b's read is left behind.
    const QDir work(folder.outPath(".frameloom"));
    // Listing a folder that does not exist gives an empty list too, so this accepts a work area
    // that is empty as well as one that is gone.
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void QueueRunnerTest::asManySourcesAreReadAtOnceAsEncodesAreFree_data()
{
    QTest::addColumn<int>("encodes");
    QTest::newRow("three encodes, three sources read at once") << 3;
    QTest::newRow("one encode, one source read at a time") << 1;
}

// Each source's probe waits, a while at most, until as many are under way as
// the run has encodes, and notes how many are under way when it begins and
// when it goes on.
void QueueRunnerTest::asManySourcesAreReadAtOnceAsEncodesAreFree()
{
    QFETCH(int, encodes);
    RunFolder folder;
    QStringList names;
    for (int i = 0; i < encodes; ++i) {
        names << QString("clip%1.mov").arg(i);
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(names.last())));
    }
    const QString underWay = folder.path("probes under way");
    QVERIFY(QDir().mkpath(underWay));
    const QString counts = folder.path("counts.txt");
    // Only calls with -show_format, the reads of a source, are held; other probes pass through.
    // Each call leaves a file named after its process id while it runs, so the number of files is
    // the number of reads under way. It waits up to 100 turns of 0.1 seconds, about ten seconds,
    // for enough of them. The real probe is not run through exec, because the file must be removed
    // afterwards and the exit status passed on.
    const QString waitingProbe = writeFakeTool(
        folder.path(), "ffprobe",
        QStringLiteral("case \"$*\" in *-show_format*)\n"
                       "  : > '%1/'$$; ls '%1' | wc -l >> '%2'; i=0\n"
                       "  while [ \"$(ls '%1' | wc -l)\" -lt %3 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "  ls '%1' | wc -l >> '%2'; '%4' \"$@\"; status=$?; rm -f '%1/'$$; exit $status;;\n"
                       "esac\n"
                       "exec '%4' \"$@\"")
            .arg(underWay, counts)
            .arg(encodes)
            .arg(FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(QString(), waitingProbe);
    BurnInEngine engine;
    RunController runner(&engine);
    runner.setMaxEncodes(encodes);
    for (const QString& name : names)
        engine.enqueue({folder.url(name)});
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QVERIFY(finished.wait(120000));
    for (const ProxyJob& job : engine.jobs())
        QCOMPARE(job.status, JobStatus::done());
    // If three sources were read one after another, each probe would find just its own file and
    // the highest count would be 1. The highest is taken because the earlier probes rightly note
    // smaller numbers when they begin.
    int most = 0;
    for (const QByteArray& line : readFile(counts).split('\n')) {
        // wc may pad its number with spaces on some systems, so the line is trimmed before it is
        // converted.
        if (!line.trimmed().isEmpty())
            most = std::max(most, line.trimmed().toInt());
    }
    QCOMPARE(most, encodes);
}

// The first two encodes wait, a while at most, until four sources are read:
// their own and one more for each place, each ready when its place comes
// free. Each then writes down how many were read when it went on.
void QueueRunnerTest::everyPlaceHasASourceReadAheadForIt()
{
    RunFolder folder;
    QList<QUrl> urls;
    for (int i = 0; i < 6; ++i) {
        const QString name = QString("clip%1.mov").arg(i);
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
        urls << folder.url(name);
    }
    const QString read = folder.path("sources read");
    QVERIFY(QDir().mkpath(read));
    const QString counts = folder.path("counts.txt");
    // Here the files are not removed again, so their number is how many sources have been read so
    // far and not how many are being read.
    const QString countingProbe = writeFakeTool(folder.path(), "ffprobe",
                                                QStringLiteral("case \"$*\" in *-show_format*) : > '%1/'$$;; esac\n"
                                                               "exec '%2' \"$@\"")
                                                    .arg(read, FFmpegLocator::ffprobePath()));
    // With two places, four reads are two sources being encoded plus two waiting. If reading ahead
    // did not happen, the count would stay below 4 until the loop gives up after about ten
    // seconds, and that smaller number would be written down.
    const QString heldEncode = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("case \"$*\" in *clip0.mov*|*clip1.mov*)\n"
                       "  i=0; while [ \"$(ls '%1' | wc -l)\" -lt 4 ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "  ls '%1' | wc -l >> '%2';;\n"
                       "esac\n"
                       "exec '%3' \"$@\"")
            .arg(read, counts, FFmpegLocator::ffmpegPath()));
    FFmpegLocator::overrideToolPathsForTesting(heldEncode, countingProbe);
    BurnInEngine engine;
    RunController runner(&engine);
    runner.setMaxEncodes(2);
    engine.enqueue(urls);
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QVERIFY(finished.wait(120000));
    for (const ProxyJob& job : engine.jobs())
        QCOMPARE(job.status, JobStatus::done());
    // Six sources are queued, so two are still unread when four have been. Reading further ahead
    // than one per place can therefore show up as a 5 or a 6.
    QCOMPARE(QString::fromUtf8(readFile(counts)).split('\n', Qt::SkipEmptyParts), QStringList({"4", "4"}));
    QCOMPARE(folder.manifestLines().size(), 7);
}

// One place: a's check waits, a while at most, for b's encode to begin, and
// writes down whether it did. a's proxy is written in fragments, which its
// own index does not vouch for, so that its check is a tool run that can wait.
void QueueRunnerTest::theCheckOfAnEncodeLeavesItsPlaceToTheNext()
{
    RunFolder folder;
    for (const char* name : {"a.mov", "b.mov"})
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
    const QString events = folder.path("events.txt");
    const QString bBegun = folder.path("b begun");
    // For a.mov the loop appends every argument to the list again and puts the extra flags before
    // the last one, the output, because ffmpeg applies options to the file that follows them. The
    // shift then drops the originals. For example, -i a.mov out.mp4 has n = 3, grows to 8
    // arguments and ends as -i a.mov -movflags with its value, then out.mp4.
    const QString markingEncode = writeFakeTool(
        folder.path(), "ffmpeg",
        QStringLiteral("case \"$*\" in\n"
                       "  *b.mov*) : > '%1';;\n"
                       "  *a.mov*) n=$#; i=0\n"
                       "    for arg; do i=$((i+1))\n"
                       "      if [ $i -eq $n ]; then set -- \"$@\" -movflags +frag_keyframe+empty_moov \"$arg\"\n"
                       "      else set -- \"$@\" \"$arg\"; fi\n"
                       "    done; shift $n;;\n"
                       "esac\n"
                       "exec '%2' \"$@\"")
            .arg(bBegun, FFmpegLocator::ffmpegPath()));
    // mkdir succeeds only for the first caller, so just one check waits and writes a line; later
    // ones, such as b's, go straight to the real tool. The wait ends after about ten seconds, so a
    // run that does hold b back still finishes and leaves the other message.
    const QString waitingCheck = writeFakeTool(
        folder.path(), "ffprobe",
        QStringLiteral("case \"$*\" in *-count_packets*)\n"
                       "  if mkdir '%1.first' 2>/dev/null; then\n"
                       "    i=0; while [ ! -e '%1' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "    if [ -e '%1' ]; then echo 'b began during the check' >> '%2'; "
                       "else echo 'b waited for the check' >> '%2'; fi\n"
                       "  fi;;\n"
                       "esac\n"
                       "exec '%3' \"$@\"")
            .arg(bBegun, events, FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(markingEncode, waitingCheck);
    BurnInEngine engine;
    RunController runner(&engine);
    runner.setMaxEncodes(1);
    engine.enqueue({folder.url("a.mov"), folder.url("b.mov")});
    QSignalSpy finished(&runner, &RunController::runFinished);

    runner.start();
    QVERIFY(finished.wait(120000));
    QCOMPARE(engine.jobs().at(0).status, JobStatus::done());
    QCOMPARE(engine.jobs().at(1).status, JobStatus::done());
    // The whole file is compared, so this also fails when no check went through ffprobe at all.
    QCOMPARE(readFile(events), QByteArray("b began during the check\n"));
}

void QueueRunnerTest::killedRunLeavesNoPartialProxy()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("long.mov"), folder.path("long.mov")));
    // The run happens in a process of its own, because SIGKILL cannot be caught and would end the
    // test as well. No destructor in the helper gets to clean up, which is the situation to be
    // tested.
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(FRAMELOOM_RUN_ENGINE_HELPER), {folder.path("long.mov")});
    QVERIFY(helper.waitForStarted());
    // Also ends when the helper has stopped by itself, so that the next line can say so at once
    // instead of after a minute.
    QTRY_VERIFY_WITH_TIMEOUT(chunkEncodeIsUnderWay(folder) || helper.state() == QProcess::NotRunning, 60000);
    QVERIFY2(helper.state() == QProcess::Running, "the helper ended before it was killed");

    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    QVERIFY(helper.waitForFinished());

    // The encoder dies with its parent, if not at once then very soon.
    QTRY_VERIFY_WITH_TIMEOUT(processesMentioning(folder.path()).isEmpty(), 10000);
    QVERIFY(!QFileInfo::exists(folder.outPath("long_proxy.mp4")));
    // The part of the killed run is still there. It sets up the second half, where a new run must
    // cope with it.
    QVERIFY(folder.workFileExists("long", "part_0000.mp4"));

    BurnInEngine engine;
    engine.enqueue({folder.url("long.mov")});
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QString proxy = folder.outPath("long_proxy.mp4");
    QCOMPARE(videoCodec(proxy), QString("h264"));
    QCOMPARE(videoWidth(proxy), 160);
    // A stale part that was taken for a finished chunk would make the proxy too short. 0.6 seconds
    // is little more than one frame at this rate.
    QVERIFY(qAbs(duration(proxy) - 91.0) < 0.6);
    // The work area goes as a whole, including what the killed run had left in it.
    QVERIFY(!QFileInfo::exists(folder.outPath(".frameloom")));
}

void QueueRunnerTest::soundOutlastingThePictureIsNoEmptyChunk()
{
    // 180 seconds of picture, exactly two chunks, and sound 0.3 seconds
    // longer: the container's duration passes the next chunk's start.
    RunFolder folder;
    const QString source = folder.path("long.mov");
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc2=size=160x90:rate=2:duration=180", "-f", "lavfi", "-i",
                                              "sine=frequency=440:sample_rate=48000:duration=180.3", "-c:v",
                                              "libx264", "-preset", "ultrafast", "-c:a", "aac", source}));
    // Checks the premise first: if the container were not longer than the picture, the case would
    // not be tested at all.
    QVERIFY(std::get<ProbedMetadata>(MetadataProbe::probe(folder.path("long.mov"))).duration > 180.0);
    BurnInEngine engine;
    engine.enqueue({folder.url("long.mov")});
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    // 180 seconds at 2 frames each make 360 frames. A third chunk would start at 180 seconds,
    // where there is sound but no picture left to encode.
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("long_proxy.mp4")), 360);
}

void QueueRunnerTest::endingARunLeavesNothingPartial_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("stop of the whole run") << false;
    QTest::newRow("quitting") << true;
}

void QueueRunnerTest::endingARunLeavesNothingPartial()
{
    QFETCH(bool, quit);
    RunFolder folder;
    // Large frames, so that both sources are still encoding when the run is ended.
    for (const QString& name : QStringList{"long.mov", "other.mov"}) {
        // 100 seconds is past the limit for a single pass, so both sources write numbered parts,
        // which the wait below looks for. Ten frames a second make 1000 large frames each.
        MediaFixtures::SourceRecipe large;
        large.fileName = name;
        large.durationSeconds = 100.0;
        large.rate = "10";
        large.size = QSize(1280, 720);
        QVERIFY(!MediaFixtures::makeSource(folder.path(), large).isEmpty());
    }
    // Held by pointer so that the quit row can destroy engine and runner in the middle of the
    // test. The runner keeps a pointer to the engine, so it has to go first, both there and at the
    // end of the function.
    auto engine = std::make_unique<BurnInEngine>();
    // The largest proxies take longest: time enough to be caught encoding.
    engine->setQualityPreset(QualityPreset::standard);
    engine->enqueue({folder.url("long.mov"), folder.url("other.mov")});
    auto runner = std::make_unique<RunController>(engine.get());
    runner->setMaxEncodes(4);
    QSignalSpy finished(runner.get(), &RunController::runFinished);
    runner->start();
    // Two sources encoding at once.
    QTRY_VERIFY_WITH_TIMEOUT((chunkEncodeIsUnderWay(folder) && folder.workFileExists("other", "part_0000.mp4"))
                                 || !engine->isRunning(),
                             60000);
    QVERIFY2(engine->isRunning(), "the run ended before it was ended");
    // Shows that the search does find the encoders while they run. Without this, the same search
    // coming back empty after the end would prove nothing.
    QVERIFY(!processesMentioning(folder.path()).isEmpty());

    if (quit) {
        runner.reset();
        engine.reset();
    } else {
        // Stopping finishes through the event loop, so the end is awaited, and runFinished carries
        // true for a run that was stopped. The jobs go back to the queue as if they had never
        // begun.
        runner->stop();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!engine->isRunning());
        for (const ProxyJob& job : engine->jobs()) {
            QCOMPARE(job.status, JobStatus::queued());
            QCOMPARE(job.progress, 0.0);
        }
    }

    // When quitting there is no wait in between, so the destructors may not return before the
    // encoders are gone.
    QVERIFY(processesMentioning(folder.path()).isEmpty());
    for (const QString& name : {QString("long_proxy.mp4"), QString("other_proxy.mp4")})
        QVERIFY(!QFileInfo::exists(folder.outPath(name)));
    QCOMPARE(folder.manifestLines().size(), 0);
    if (!quit) {
        // Nothing partial is left for the next run either.
        QCOMPARE(QDir(folder.outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    // Puts back the preset that initTestCase() chose, because the saved one is shared and later
    // tests would otherwise encode with a slower one.
    QualityPresets::setSaved(QualityPreset::tiny);
    // Whatever the run had posted is dropped with the engine.
    QTest::qWait(100);
}

void QueueRunnerTest::anOutputFolderTheRunMadeGoesWhenLeftEmpty_data()
{
    // How the run ends; whether burnin_proxies was there before it; a file
    // another program puts into it (or its work area) during the run; and
    // what is left of burnin_proxies in the end ("" for nothing at all).
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("thereBefore");
    QTest::addColumn<QString>("putThere");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("stopped") << false << false << "" << QStringList();
    QTest::newRow("quit") << true << false << "" << QStringList();
    QTest::newRow("stopped, the folder there before") << false << true << "" << QStringList{"."};
    QTest::newRow("quit, the folder there before") << true << true << "" << QStringList{"."};
    QTest::newRow("another program's file in it") << false << false << "notes.txt" << QStringList{"notes.txt"};
    // The claim sits one level down, so both the work area and the output folder above it have to
    // stay.
    QTest::newRow("another program's file in the work area")
        << true << false << ".frameloom/other.claim" << QStringList{".frameloom", ".frameloom/other.claim"};
}

void QueueRunnerTest::anOutputFolderTheRunMadeGoesWhenLeftEmpty()
{
    QFETCH(bool, quit);
    QFETCH(bool, thereBefore);
    QFETCH(QString, putThere);
    QFETCH(QStringList, left);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("A001.MOV")));
    if (thereBefore)
        QVERIFY(QDir().mkpath(folder.outDir()));
    // An encoder that never finishes by itself.
    FFmpegLocator::overrideToolPathsForTesting(writeFakeTool(folder.path(), "ffmpeg", "exec sleep 60"), QString());
    // The fake encoder becomes the sleep through exec, so ending it leaves no child of a shell
    // behind. Its 60 seconds are longer than the 20 allowed for a stop, so waiting for it to
    // finish by itself would fail the test.
    auto engine = std::make_unique<BurnInEngine>();
    engine->enqueue({folder.url("A001.MOV")});
    auto runner = std::make_unique<RunController>(engine.get());
    QSignalSpy finished(runner.get(), &RunController::runFinished);
    runner->start();
    // Once the job is encoding, the output folder and its work area are in place, which the next
    // step needs in order to put a file into either.
    QTRY_VERIFY_WITH_TIMEOUT(engine->jobs().first().status.state() == JobStatus::State::encoding, 20000);
    if (!putThere.isEmpty())
        QVERIFY(writeFile(folder.outPath(putThere), "another program's"));
    if (quit) {
        runner.reset();
        engine.reset();
    } else {
        runner->stop();
        QVERIFY(finished.wait(20000));
    }

    QStringList found;
    // The dot stands for the folder itself. It is what tells an empty folder from one that is
    // gone, since the listing below gives nothing for both.
    if (QFileInfo(folder.outDir()).isDir())
        found.append(".");
    QDirIterator entries(folder.outDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        found.append(QDir(folder.outDir()).relativeFilePath(entries.next()));
    found.sort();
    // A row that names files leaves out the folder, which must exist if they do. So notes.txt
    // becomes the dot and notes.txt, while a row with just the dot, or with nothing, stays as it
    // is.
    if (!left.isEmpty() && left.first() != ".")
        left.prepend(".");
    QCOMPARE(found, left);
}

int main(int argc, char** argv)
{
    // Has to come before anything reads or saves settings, and initTestCase() already saves a
    // preset. That is why main() is written out here.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    QueueRunnerTest test;
    // Gives the number of failed tests, so the process ends with 0 only when none has failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queuerunner.moc"
