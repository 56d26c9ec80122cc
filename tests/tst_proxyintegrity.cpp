#include "CameraSources.h"
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/MetadataProbe.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using CameraSources::onsets;

namespace {

// Short chunks keep the sources small.
constexpr double shortChunks = 2.0;
constexpr double noChunks = 1e9;

} // namespace

// What a finished proxy holds of its source: the sound in its place beside
// the picture, either way round, chunked or not; and the whole of a source
// whose times start late.
class ProxyIntegrityTest : public QObject {
    Q_OBJECT

private slots:
    void soundKeepsItsPlace_data();
    void soundKeepsItsPlace();
    void lateStartIsCompleteAndDone();
};

void ProxyIntegrityTest::soundKeepsItsPlace_data()
{
    QTest::addColumn<double>("soundLate");
    QTest::addColumn<double>("streamStart");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<double>("chunkSeconds");
    for (const double chunkSeconds : {shortChunks, noChunks}) {
        const char* how = chunkSeconds == shortChunks ? "chunked" : "one step";
        QTest::addRow("sound 0.5 s late, %s", how) << 0.5 << 0.0 << "pcm_s16le" << chunkSeconds;
        QTest::addRow("sound 0.5 s early, %s", how) << -0.5 << 0.0 << "pcm_s16le" << chunkSeconds;
        QTest::addRow("AAC, %s", how) << 0.0 << 0.0 << "aac" << chunkSeconds;
        QTest::addRow("streams from 10 s, %s", how) << 0.0 << 10.0 << "aac" << chunkSeconds;
    }
}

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
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    const QString proxy = dir.filePath("proxy.mp4");
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, false, proxy, chunkSeconds);
    QCOMPARE(plan.isChunked, chunkSeconds == shortChunks);
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    const QList<double> sourceFlashes = onsets(source, false);
    const QList<double> sourceBeeps = onsets(source, true);
    const QList<double> proxyFlashes = onsets(proxy, false);
    const QList<double> proxyBeeps = onsets(proxy, true);
    QCOMPARE(sourceFlashes.size(), 3);
    // The silence at the end also ends, at the end of the stream.
    QCOMPARE(sourceBeeps.size(), sourceFlashes.size() + 1);
    QCOMPARE(proxyFlashes.size(), sourceFlashes.size());
    QCOMPARE(proxyBeeps.size(), sourceBeeps.size());
    // Measured alike in both files, so what the measure itself adds cancels
    // out. Within half a frame: an encoder's priming left in place is 21 ms.
    const double halfFrame = 1001.0 / 60000.0;
    for (qsizetype i = 0; i < sourceFlashes.size(); ++i) {
        const double inSource = sourceBeeps[i] - sourceFlashes[i];
        const double inProxy = proxyBeeps[i] - proxyFlashes[i];
        QVERIFY2(std::abs(inProxy - inSource) < halfFrame,
                 qPrintable(QString("flash %1: the beep comes %2 s after it in the source, %3 s in the proxy")
                                .arg(i).arg(inSource).arg(inProxy)));
    }
}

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

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ProxyIntegrityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxyintegrity.moc"
