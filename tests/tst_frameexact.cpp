#include "CameraSources.h"
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/MetadataProbe.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <tuple>

using MediaFixtures::runTool;

namespace {

// Short chunks keep the sources small; the fixtures keep the worst cases:
// keyframes next to a boundary, leading frames of open GOPs, 1001 rates.
constexpr double shortChunks = 2.0;
constexpr double noChunks = 1e9;

// Every frame of the picture stream a decoder presents, in order, as gray
// pixels of the given size.
QList<QByteArray> decodedFrames(const QString& path, const QString& picture, const QSize& size)
{
    QByteArray raw;
    if (!runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:" + picture, "-fps_mode", "passthrough", "-vf",
                            QString("scale=%1:%2").arg(size.width()).arg(size.height()), "-f", "rawvideo",
                            "-pix_fmt", "gray", "-"},
                 &raw))
        return {};
    QList<QByteArray> frames;
    const qsizetype frameSize = qsizetype(size.width()) * size.height();
    for (qsizetype at = 0; at + frameSize <= raw.size(); at += frameSize)
        frames.append(raw.mid(at, frameSize));
    return frames;
}

double meanDifference(const QByteArray& a, const QByteArray& b)
{
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i])));
    return sum / double(a.size());
}

// Presented frame times, from the first frame, in presentation order.
QList<double> frameTimes(const QString& path, const QString& picture)
{
    QByteArray text;
    runTool("ffprobe", {"-v", "error", "-select_streams", picture, "-show_entries", "frame=pts_time", "-of", "csv=p=0",
                        path},
            &text);
    QList<double> times;
    for (const QByteArray& line : text.split('\n')) {
        // A frame with side data ends its line with a field separator.
        const QByteArray time = line.split(',').first().trimmed();
        if (!time.isEmpty())
            times.append(time.toDouble());
    }
    std::sort(times.begin(), times.end());
    const double first = times.isEmpty() ? 0.0 : times.first();
    for (double& time : times)
        time -= first;
    return times;
}

QSize pictureSize(const QString& path, const QString& picture)
{
    const QString size = MediaFixtures::probeEntry(path, "stream=width,height", picture);
    const QStringList parts = size.split('\n');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

} // namespace

// Each proxy frame is the source frame of the same index, as a decoder
// presents it, wherever a chunk boundary falls, on the sources cameras and
// phones write.
class FrameExactTest : public QObject {
    Q_OBJECT

private slots:
    void everyFrameIsTheSourceFrameOfItsIndex_data();
    void everyFrameIsTheSourceFrameOfItsIndex();
};

void FrameExactTest::everyFrameIsTheSourceFrameOfItsIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("chunkSeconds");
    // The stream that holds the picture, and whether the plan is chunked.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("chunked");
    // Chunk lengths put the boundaries on leading frames: 249 frames at 23.976
    // is one before x265's keyframe at 250; 59 frames at 29.97 is one before
    // an MPEG-2 I-frame every 15.
    const QList<std::tuple<QString, QString, double>> kinds = {
        {"h264 open GOP, keyframe one after a boundary", "open.mov", shortChunks},
        {"hevc x265 defaults, 23.976", "hevc.mov", 249.0 * 1001.0 / 24000.0},
        {"mpeg-2 long GOP in MOV", "m2v.mov", 59.0 * 1001.0 / 30000.0},
        {"mpeg-2 long GOP in MXF", "m2v.mxf", 59.0 * 1001.0 / 30000.0},
        {"vfr phone file, turned", "phone.mp4", shortChunks},
        {"vfr with an edit list", "cut.mp4", shortChunks},
        {"closed GOP 59.94", "closed.mov", shortChunks},
        {"intra 29.97", "intra.mov", shortChunks}};
    for (const auto& [kind, fileName, chunkSeconds] : kinds)
        QTest::addRow("%s, chunked", qPrintable(kind)) << kind << fileName << chunkSeconds << "v:0" << true;
    QTest::newRow("vfr phone file, turned, one step")
        << "vfr phone file, turned" << "phone.mp4" << noChunks << "v:0" << false;
    QTest::newRow("vfr with an edit list, one step")
        << "vfr with an edit list" << "cut.mp4" << noChunks << "v:0" << false;
    // Its recovery points count as keyframes, but a seek to one shows a frame
    // well after it: asked for chunks, it is encoded in one step.
    QTest::newRow("h264 intra refresh, one step")
        << "h264 intra refresh" << "refresh.mov" << shortChunks << "v:0" << false;
    // Short clips with sound are encoded in one step, the picture with the
    // sound; their frames keep their own times on the track's timescale.
    const QList<std::tuple<QString, QString, QString>> phoneClips = {
        {"iphone clip with sound, 1/600", "iphone.mov", "v:0"},
        {"android clip with sound, dropped frames, 1/90000", "android.mp4", "v:0"},
        {"hevc phone clip with sound, 1/600", "hevc.mov", "v:0"},
        {"60 fps phone clip with sound, 1/600", "sixty.mov", "v:0"},
        {"one-frame thumbnail before the picture", "thumbnail.mov", "v:1"},
        {"small preview track before the picture", "preview.mov", "v:1"},
        {"still picture track before the picture, in mkv", "still.mkv", "v:1"}};
    for (const auto& [kind, fileName, picture] : phoneClips) {
        QTest::addRow("%s, one step", qPrintable(kind)) << kind << fileName << noChunks << picture << false;
        QTest::addRow("%s, chunked", qPrintable(kind)) << kind << fileName << shortChunks << picture << true;
    }
}

void FrameExactTest::everyFrameIsTheSourceFrameOfItsIndex()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(double, chunkSeconds);
    QFETCH(QString, picture);
    QFETCH(bool, chunked);

    QTemporaryDir dir;
    const QString source = dir.filePath(fileName);
    QVERIFY(CameraSources::make(kind, source));
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    if (kind.contains("turned"))
        QCOMPARE(QSize(meta->width, meta->height), QSize(90, 160));
    const QString proxy = dir.filePath("proxy.mp4");
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, false, proxy, chunkSeconds);
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    const QSize size = pictureSize(proxy, "v:0");
    if (!kind.contains("turned"))
        QCOMPARE(size, pictureSize(source, picture));
    const QList<QByteArray> sourceFrames = decodedFrames(source, picture, size);
    const QList<QByteArray> proxyFrames = decodedFrames(proxy, "v:0", size);
    QVERIFY(sourceFrames.size() > 100);
    QCOMPARE(meta->frameCount, sourceFrames.size());
    QCOMPARE(proxyFrames.size(), sourceFrames.size());
    // A missing, repeated or shifted frame looks most like a neighbour, and a
    // blend of two like neither.
    for (qsizetype k = 0; k < proxyFrames.size(); ++k) {
        const double same = meanDifference(proxyFrames[k], sourceFrames[k]);
        for (const qsizetype neighbour : {k - 1, k + 1}) {
            if (neighbour < 0 || neighbour >= sourceFrames.size())
                continue;
            const double other = meanDifference(proxyFrames[k], sourceFrames[neighbour]);
            QVERIFY2(same * 1.5 < other, qPrintable(QString("frame %1: %2 from its own, %3 from frame %4")
                                                      .arg(k).arg(same).arg(other).arg(neighbour)));
        }
    }
    // Each frame keeps its own time, not a place on a grid of the average rate.
    const QList<double> sourceTimes = frameTimes(source, picture);
    const QList<double> proxyTimes = frameTimes(proxy, "v:0");
    QCOMPARE(proxyTimes.size(), sourceTimes.size());
    for (qsizetype k = 0; k < proxyTimes.size(); ++k) {
        QVERIFY2(std::abs(proxyTimes[k] - sourceTimes[k]) < 0.001,
                 qPrintable(QString("frame %1 at %2 s, in the source at %3 s")
                                .arg(k).arg(proxyTimes[k]).arg(sourceTimes[k])));
    }
    // Last, so that a source cut where it should not be shows what it lost.
    QCOMPARE(plan.isChunked, chunked);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    FrameExactTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frameexact.moc"
