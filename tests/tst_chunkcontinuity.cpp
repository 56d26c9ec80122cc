#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/MetadataProbe.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// A tiny proxy of a 480x270 source: the SOURCE TC and CLIP ELAPSED lines, and
// a band of the picture below the text.
constexpr int proxyWidth = 480;
const QRect counterLines(0, 28, proxyWidth, 44);
const QRect pictureBand(0, 150, proxyWidth, 100);

// Short chunks keep the sources short; the seek points still fall inside a
// frame interval at rates with a 1001 denominator.
constexpr double chunkSeconds = 4.0;
// One step for the whole source, whatever its length.
constexpr double noChunks = 1e9;

// A variable-rate source: frames at 1/30 s, every third one held a little
// longer, so no constant rate fits and every seek point comes from the
// source's own frame times (kept in a fine time base: in one of 1/30 s they
// would round back onto the grid).
bool makeVariableRateSource(const QString& path, double seconds)
{
    const QString generator = QString("testsrc2=size=480x270:rate=30:duration=%1").arg(seconds);
    return MediaFixtures::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", generator, "-vf",
                                             "settb=1/90000,setpts='(N+floor(N/3)*0.4)/30/TB'", "-fps_mode",
                                             "passthrough", "-enc_time_base", "1/90000", "-video_track_timescale",
                                             "90000", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", path});
}

} // namespace

// A chunked proxy holds exactly the source's frames, and shows on each the
// counters and the picture of a single-pass proxy's same frame, where seek
// points fall inside a frame interval at rates with a 1001 denominator, and
// on a source without a constant rate.
class ChunkContinuityTest : public QObject {
    Q_OBJECT

private slots:
    void chunkedProxyHoldsTheSourceFramesExactly_data();
    void chunkedProxyHoldsTheSourceFramesExactly();
};

void ChunkContinuityTest::chunkedProxyHoldsTheSourceFramesExactly_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<bool>("variableRate");
    // Crosses minutes whose first two frame numbers drop-frame counting skips,
    // the second at a chunk's first frame (00:01:00;02, 4 s in).
    QTest::newRow("29.97 drop-frame, three chunks") << "30000/1001" << 9.0 << "00:00:56;00" << false;
    QTest::newRow("59.94") << "60000/1001" << 5.0 << "01:00:00:00" << false;
    QTest::newRow("variable rate") << "" << 9.0 << "00:00:00:00" << true;
}

void ChunkContinuityTest::chunkedProxyHoldsTheSourceFramesExactly()
{
    QFETCH(QString, rate);
    QFETCH(double, seconds);
    QFETCH(QString, timecode);
    QFETCH(bool, variableRate);

    QTemporaryDir dir;
    QString source;
    if (variableRate) {
        source = dir.filePath("vfr.mp4");
        QVERIFY(makeVariableRateSource(source, seconds));
    } else {
        MediaFixtures::SourceRecipe clip;
        clip.durationSeconds = seconds;
        clip.rate = rate;
        clip.size = QSize(480, 270);
        clip.audioStreams = 1;
        clip.timecode = timecode;
        clip.keyframeInterval = 30;
        clip.frameNumbersDrawn = true;
        source = MediaFixtures::makeSource(dir.path(), clip);
        QVERIFY(!source.isEmpty());
    }
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    QCOMPARE(meta->tc, timecode);
    const qint64 sourceFrames = MediaFixtures::videoFrameCount(source);
    QCOMPARE(meta->frameCount, sourceFrames);
    QCOMPARE(meta->frameTimes.isEmpty(), !variableRate);

    const QString chunked = dir.filePath("chunked.mp4");
    const QString single = dir.filePath("single.mp4");
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, true, chunked, chunkSeconds);
    QVERIFY(plan.isChunked);
    const PlanRunner::Outcome chunkedResult = PlanRunner::run(plan, chunked);
    QVERIFY2(chunkedResult.success, qPrintable(chunkedResult.tail));
    const PlanRunner::Outcome singleResult = PlanRunner::encode(source, *meta, QualityPreset::tiny, true, single, noChunks);
    QVERIFY2(singleResult.success, qPrintable(singleResult.tail));
    QCOMPARE(MediaFixtures::videoFrameCount(single), sourceFrames);
    QCOMPARE(MediaFixtures::videoFrameCount(chunked), sourceFrames);

    // Around every boundary, each chunked frame must look most like the
    // single pass's frame of the same index: a repeated, dropped or shifted
    // frame looks most like a neighbour. Encoding noise differs a little
    // (a chunk starts on a key frame), a neighbour's counters a lot.
    QList<int> checked;
    for (const EncodeStep& step : plan.steps) {
        if (step.kind == EncodeStep::Kind::videoChunk && step.firstFrame > 0)
            checked << int(step.firstFrame) - 1 << int(step.firstFrame) << int(step.firstFrame) + 1;
    }
    checked << int(sourceFrames) - 2;
    QList<int> neighbourhood;
    for (const int frame : checked)
        neighbourhood << frame - 1 << frame << frame + 1;
    std::sort(neighbourhood.begin(), neighbourhood.end());
    neighbourhood.erase(std::unique(neighbourhood.begin(), neighbourhood.end()), neighbourhood.end());

    for (const QRect& region : {counterLines, pictureBand}) {
        const qsizetype frameSize = region.width() * region.height();
        const QByteArray chunkedFrames = MediaFixtures::grayFrames(chunked, region, checked);
        const QByteArray singleFrames = MediaFixtures::grayFrames(single, region, neighbourhood);
        QCOMPARE(chunkedFrames.size(), checked.size() * frameSize);
        QCOMPARE(singleFrames.size(), neighbourhood.size() * frameSize);
        const auto singleFrame = [&](int frame) { return singleFrames.mid(neighbourhood.indexOf(frame) * frameSize, frameSize); };
        for (qsizetype i = 0; i < checked.size(); ++i) {
            const int frame = checked[i];
            const QByteArray chunkedFrame = chunkedFrames.mid(i * frameSize, frameSize);
            const qsizetype same = MediaFixtures::differingPixels(chunkedFrame, singleFrame(frame));
            const qsizetype before = MediaFixtures::differingPixels(chunkedFrame, singleFrame(frame - 1));
            const qsizetype after = MediaFixtures::differingPixels(chunkedFrame, singleFrame(frame + 1));
            QVERIFY2(same < before && same < after,
                     qPrintable(QString("frame %1, %2: %3 pixels differ from its own, %4 from the one before, %5 "
                                        "from the one after")
                                    .arg(frame)
                                    .arg(region == counterLines ? "counters" : "picture")
                                    .arg(same).arg(before).arg(after)));
        }
    }

    if (meta->audioCount > 0) {
        // The sound stays with the picture: within one frame at the end.
        const double video = MediaFixtures::probeEntry(chunked, "stream=duration", "v").toDouble();
        const double audio = MediaFixtures::probeEntry(chunked, "stream=duration", "a").toDouble();
        QVERIFY2(std::abs(video - audio) < 1001.0 / 24000.0, qPrintable(QString("video %1 s, audio %2 s").arg(video).arg(audio)));
    }
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ChunkContinuityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chunkcontinuity.moc"
