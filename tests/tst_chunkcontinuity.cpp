#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/ChunkedEncode.h"
#include "media/SinglePassEncode.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The SOURCE TC and CLIP ELAPSED lines of a tiny proxy of a 480x270 source.
constexpr int proxyWidth = 480;
const QRect counterLines(0, 28, proxyWidth, 44);

// 70 seconds of 30000/1001 in chunks of 34 seconds: the chunks hold 1019,
// 1019 and 60 frames, where a whole nominal rate would count 1020 and 1020.
constexpr double chunkSeconds = 34.0;
constexpr int sourceFrames = 2098;
const QList<int> boundaries = {1019, 2038};

} // namespace

// A chunked proxy shows the same counters, frame for frame, as a single-pass
// proxy of the same source, also at a fractional rate with a drop-frame timecode.
class ChunkContinuityTest : public QObject {
    Q_OBJECT

private slots:
    void countersRunOnAcrossChunkBoundaries();
};

void ChunkContinuityTest::countersRunOnAcrossChunkBoundaries()
{
    QTemporaryDir dir;
    MediaFixtures::SourceSpec clip;
    clip.durationSeconds = 70.0;
    clip.rate = "30000/1001";
    clip.size = {proxyWidth, 270};
    clip.picture = "color=c=black";
    // Crosses a minute whose first two frame numbers drop-frame counting skips.
    clip.timecode = "00:00:59;00";
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());
    const std::optional<ProbedMetadata> meta = BurnInEngine::probe(QUrl::fromLocalFile(source));
    QVERIFY(meta);
    QCOMPARE(meta->tc, "00:00:59;00");

    const EncodeRequest request{source, *meta, proxyFormatFor(QualityPreset::tiny), true};
    const auto ignoreProgress = [](double, std::optional<double>) {};
    const QString chunked = dir.filePath("chunked.mp4");
    const QString single = dir.filePath("single.mp4");
    const EncodeResult chunkedResult =
        ChunkedEncode::run(request, dir.filePath("out"), chunked, chunkSeconds, ignoreProgress, nullptr);
    QVERIFY2(chunkedResult.success, qPrintable(chunkedResult.stderrTail));
    const EncodeResult singleResult =
        SinglePassEncode::run(request, single, dir.filePath(".tmp_single.mp4"), ignoreProgress, nullptr);
    QVERIFY2(singleResult.success, qPrintable(singleResult.stderrTail));
    QCOMPARE(MediaFixtures::videoFrameCount(chunked), sourceFrames);
    QCOMPARE(MediaFixtures::videoFrameCount(single), sourceFrames);

    QList<int> frames = {0, sourceFrames - 1};
    for (const int boundary : boundaries)
        frames << boundary - 2 << boundary - 1 << boundary << boundary + 1;
    std::sort(frames.begin(), frames.end());
    const QByteArray chunkedLines = MediaFixtures::grayFrames(chunked, counterLines, frames);
    const QByteArray singleLines = MediaFixtures::grayFrames(single, counterLines, frames);
    const qsizetype frameSize = counterLines.width() * counterLines.height();
    QCOMPARE(chunkedLines.size(), frames.size() * frameSize);
    QCOMPARE(singleLines.size(), chunkedLines.size());

    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray chunkedFrame = chunkedLines.mid(i * frameSize, frameSize);
        const QByteArray singleFrame = singleLines.mid(i * frameSize, frameSize);
        const qsizetype differing = MediaFixtures::differingPixels(chunkedFrame, singleFrame);
        QVERIFY2(differing < 10, qPrintable(QString("frame %1: %2 pixels differ").arg(frames[i]).arg(differing)));
        // Neighbouring counter readings must look different, or this proves nothing.
        if (i > 0 && frames[i] == frames[i - 1] + 1)
            QVERIFY(MediaFixtures::differingPixels(singleFrame, singleLines.mid((i - 1) * frameSize, frameSize)) > 25);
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
