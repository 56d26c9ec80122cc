/*
 * Makes small sources with known flash and beep times, turns them into proxies, and measures both
 * files to see whether sound, frames and times came through. Three tests probe the source and hand
 * the result to PlanRunner; the late-start test goes through the engine's queue instead, so that
 * the job's final status is judged too. A test first checks that its source has the property it is
 * about, since a source without it would let a broken proxy pass. The sound tests compare the
 * distance between flash and beep, not absolute times, so a shift common to picture and sound does
 * not count.
 */
#include "CameraSources.h"
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/MetadataProbe.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using CameraSources::onsets;

namespace {

// Short chunks keep the sources small.
constexpr double shortChunks = 2.0;
// Longer than any source made here, so the plan stays in one step. soundKeepsItsPlace checks that
// through plan.isChunked.
constexpr double noChunks = 1e9;

} // namespace

// What a finished proxy holds of its source: the sound in its place beside
// the picture, either way round, chunked or not; and the whole of a source
// whose times start late.
class ProxyIntegrityTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs its namesake once for each row;
    // the two names must match.
    void soundKeepsItsPlace_data();
    void soundKeepsItsPlace();
    void everyTrackKeepsItsPlace_data();
    void everyTrackKeepsItsPlace();
    void lateStartIsCompleteAndDone();
    void aFineTimeBaseHoldsALongSource();
};

// Four kinds of source, each at two chunk lengths, make eight rows.
void ProxyIntegrityTest::soundKeepsItsPlace_data()
{
    // Seconds by which the sound follows the picture; negative when the sound comes first.
    QTest::addColumn<double>("soundLate");
    QTest::addColumn<double>("streamStart");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<double>("chunkSeconds");
    for (const double chunkSeconds : {shortChunks, noChunks}) {
        // The exact comparison of doubles holds because chunkSeconds is a copy of one of the two
        // constants, not a computed value.
        const char* how = chunkSeconds == shortChunks ? "chunked" : "one step";
        QTest::addRow("sound 0.5 s late, %s", how) << 0.5 << 0.0 << "pcm_s16le" << chunkSeconds;
        QTest::addRow("sound 0.5 s early, %s", how) << -0.5 << 0.0 << "pcm_s16le" << chunkSeconds;
        QTest::addRow("AAC, %s", how) << 0.0 << 0.0 << "aac" << chunkSeconds;
        // Picture and sound both begin at 10 s, so the distance between them is as in the plain
        // AAC row, while the timestamps are far from 0.
        QTest::addRow("streams from 10 s, %s", how) << 0.0 << 10.0 << "aac" << chunkSeconds;
    }
}

// Pairs the flashes and beeps of each file by index and compares their distances between source
// and proxy.
void ProxyIntegrityTest::soundKeepsItsPlace()
{
    QFETCH(double, soundLate);
    QFETCH(double, streamStart);
    QFETCH(QString, audioCodec);
    QFETCH(double, chunkSeconds);

    QTemporaryDir dir;
    const QString source = dir.filePath("take.mov");
    QVERIFY(CameraSources::makeFlashAndBeep(source, soundLate, streamStart, audioCodec));
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    // Null when the probe's result holds something other than metadata. The pointer looks into
    // probeResult, which must therefore outlive it.
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    const QString proxy = dir.filePath("proxy.mp4");
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, false, proxy, chunkSeconds);
    // Makes sure the row tests what its name says: a plan that fell back to one step would leave
    // the joining of chunks untested.
    QCOMPARE(plan.isChunked, chunkSeconds == shortChunks);
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    // The second argument picks what is measured: false for the flashes of the picture, true for
    // the beeps of the sound.
    const QList<double> sourceFlashes = onsets(source, false);
    const QList<double> sourceBeeps = onsets(source, true);
    const QList<double> proxyFlashes = onsets(proxy, false);
    const QList<double> proxyBeeps = onsets(proxy, true);
    // With no flashes found the loop below would run zero times and pass, so the count is fixed
    // first.
    QCOMPARE(sourceFlashes.size(), 3);
    // The silence at the end also ends, at the end of the stream.
    QCOMPARE(sourceBeeps.size(), sourceFlashes.size() + 1);
    // Equal counts let one index stand for the same event in all four lists.
    QCOMPARE(proxyFlashes.size(), sourceFlashes.size());
    QCOMPARE(proxyBeeps.size(), sourceBeeps.size());
    // Measured alike in both files, so what the measure itself adds cancels
    // out. Within half a frame: an encoder's priming left in place is 21 ms.
    const double halfFrame = 1001.0 / 60000.0;
    // Runs over the flashes, so the extra onset at the end of the sound is left out.
    for (qsizetype i = 0; i < sourceFlashes.size(); ++i) {
        const double inSource = sourceBeeps[i] - sourceFlashes[i];
        const double inProxy = proxyBeeps[i] - proxyFlashes[i];
        // Half a frame at 30000/1001 frames a second is about 16.7 ms. With sound 0.5 s late, a
        // proxy distance of 0.510 s passes and one of 0.521 s fails.
        QVERIFY2(std::abs(inProxy - inSource) < halfFrame,
                 qPrintable(QString("flash %1: the beep comes %2 s after it in the source, %3 s in the proxy")
                                .arg(i).arg(inSource).arg(inProxy)));
    }
}

// Each track leads once, so neither a mix that starts with the first track nor one that starts
// with the second can pass by luck.
void ProxyIntegrityTest::everyTrackKeepsItsPlace_data()
{
    QTest::addColumn<double>("firstLate");
    QTest::addColumn<double>("secondLate");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<double>("chunkSeconds");
    for (const double chunkSeconds : {shortChunks, noChunks}) {
        const char* how = chunkSeconds == shortChunks ? "chunked" : "one step";
        QTest::addRow("second track 0.5 s after the first, %s", how) << 0.0 << 0.5 << "aac" << chunkSeconds;
        QTest::addRow("first track 0.5 s after the second, %s", how) << 0.5 << 0.0 << "pcm_s16le" << chunkSeconds;
    }
}

// Two tracks mixed into one: every beep of each track is heard where it is
// in the source, measured from the first flash in both files.
void ProxyIntegrityTest::everyTrackKeepsItsPlace()
{
    QFETCH(double, firstLate);
    QFETCH(double, secondLate);
    QFETCH(QString, audioCodec);
    QFETCH(double, chunkSeconds);

    QTemporaryDir dir;
    const QString source = dir.filePath("take.mov");
    // The last argument adds the second track with its own delay; the streams themselves start at
    // 0.
    QVERIFY(CameraSources::makeFlashAndBeep(source, firstLate, 0.0, audioCodec, secondLate));
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    // If the probe missed a track, the plan would have only one to work with.
    QCOMPARE(meta->audioCount, 2);
    const QString proxy = dir.filePath("proxy.mp4");
    const PlanRunner::Outcome outcome =
        PlanRunner::encode(source, *meta, QualityPreset::tiny, false, proxy, chunkSeconds);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    const QList<double> sourceFlashes = onsets(source, false);
    const QList<double> proxyFlashes = onsets(proxy, false);
    QCOMPARE(sourceFlashes.size(), 3);
    QCOMPARE(proxyFlashes.size(), sourceFlashes.size());
    // One list for the mixed sound, with the beeps of both tracks in it; its length is not
    // checked.
    const QList<double> proxyBeeps = onsets(proxy, true);
    const double halfFrame = 1001.0 / 60000.0;
    for (const int track : {0, 1}) {
        QList<double> sourceBeeps = onsets(source, true, track);
        // The last is the end of the stream, not a beep.
        sourceBeeps.removeLast();
        QCOMPARE(sourceBeeps.size(), 3);
        for (const double beep : sourceBeeps) {
            // Moves the beep from the source's clock to the proxy's. Say the first flash is at
            // 1.00 s in the source and 1.02 s in the proxy: a beep at 1.50 s is then expected at
            // 1.52 s.
            const double expected = beep - sourceFlashes.first() + proxyFlashes.first();
            // Searched, not paired by index, because the other track's beeps lie in between.
            const bool heard = std::any_of(proxyBeeps.cbegin(), proxyBeeps.cend(), [&](double proxyBeep) {
                return std::abs(proxyBeep - expected) < halfFrame;
            });
            QVERIFY2(heard, qPrintable(QString("track %1's beep at %2 s is not heard at %3 s in the proxy")
                                           .arg(track).arg(beep).arg(expected)));
        }
    }
}

// Runs a source with late streams through the queue. The job has to end as done, and the proxy has
// to hold as many frames as the source, so a length misread by 10 s can neither fail the job nor
// cut the picture.
void ProxyIntegrityTest::lateStartIsCompleteAndDone()
{
    RunnerFixtures::RunFolder folder;
    QVERIFY(CameraSources::makeFlashAndBeep(folder.path("late.mov"), 0.0, 10.0, "aac"));
    // The container counts its length from 0, its streams from 10 s.
    QVERIFY(MediaFixtures::probeEntry(folder.path("late.mov"), "format=duration").toDouble() > 15.0);

    BurnInEngine engine;
    engine.enqueue({folder.url("late.mov")});
    QVERIFY(RunnerFixtures::runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QString proxy = folder.outPath("late_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(folder.path("late.mov")));
}

// Forty minutes in microsecond ticks overflow the 32-bit times of an MP4
// track; the proxy counts in a coarser scale that still holds every frame.
void ProxyIntegrityTest::aFineTimeBaseHoldsALongSource()
{
    // At 1,000,000 ticks a second, 2400 s come to 2,400,000,000 ticks, past the signed 32-bit
    // limit of 2,147,483,647. One tiny frame a second keeps so long a source quick to make.
    QTemporaryDir dir;
    const QString source = dir.filePath("long.nut");
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                              "testsrc2=size=32x32:rate=1:duration=2400", "-c:v", "libx264",
                                              "-preset", "ultrafast", "-g", "30", "-enc_time_base", "1/1000000",
                                              source}));
    // The overflow arises only if the container kept the microsecond ticks, so this is checked
    // before the proxy is made.
    QCOMPARE(MediaFixtures::probeEntry(source, "stream=time_base", "v:0"), QString("1/1000000"));
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    const QString proxy = dir.filePath("proxy.mp4");
    const PlanRunner::Outcome outcome = PlanRunner::encode(source, *meta, QualityPreset::tiny, false, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), qint64(2400));
    QByteArray times;
    QVERIFY(MediaFixtures::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                               "packet=pts_time", "-of", "csv=p=0", proxy},
                                   &times));
    QList<double> frameStarts;
    for (const QByteArray& line : times.split('\n')) {
        // The output ends in a line break, which leaves an empty last piece; read as a number it
        // would add a false frame at 0.
        if (!line.trimmed().isEmpty())
            frameStarts.append(line.toDouble());
    }
    // ffprobe lists packets in the order they are stored, which differs from the order shown when
    // the encoder uses B-frames.
    std::sort(frameStarts.begin(), frameStarts.end());
    QCOMPARE(frameStarts.size(), 2400);
    // At one frame a second, frame 2399 belongs 2399 s after the first. Counting from the first
    // frame allows a constant offset but no drift, gap or wrapped time.
    for (qsizetype frame = 0; frame < frameStarts.size(); ++frame)
        QVERIFY2(std::abs(frameStarts[frame] - frameStarts.first() - double(frame)) < 0.001,
                 qPrintable(QString("frame %1 at %2 s").arg(frame).arg(frameStarts[frame])));
}

// Written out instead of using a QTEST macro, so that the settings are isolated before the
// application object exists. No widgets are used, so QCoreApplication is enough.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ProxyIntegrityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxyintegrity.moc"
