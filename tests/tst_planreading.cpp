#include "FakeTool.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "engine/PresetFormat.h"
#include "media/EncodePlan.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/VideoFrames.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using MediaFixtures::runTool;

namespace {

// Long enough to be read in parts, small enough to be made at once.
constexpr double sourceSeconds = 20.0;

QStringList quiet(const QStringList& arguments)
{
    return QStringList{"-v", "error", "-y"} + arguments;
}

QStringList picture(const QString& rate)
{
    return {"-f", "lavfi", "-i", QString("testsrc2=size=160x90:rate=%1:duration=%2").arg(rate).arg(sourceSeconds)};
}

QStringList sound()
{
    return {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(sourceSeconds)};
}

// A fixed keyframe interval, whatever the picture does.
QStringList h264(int keyframeInterval, const QString& extra = QString())
{
    const QString params = QString("keyint=%1:min-keyint=%1:scenecut=0").arg(keyframeInterval)
                           + (extra.isEmpty() ? QString() : ":" + extra);
    return {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-x264-params", params};
}

// The picture stream's header, as the probe hands it to the frame reader.
VideoFrames::Header headerOf(const QString& path, const ProbedMetadata& meta)
{
    const QString picture = "v:" + QString::number(meta.videoStream);
    const QStringList rates = MediaFixtures::probeEntry(path, "stream=r_frame_rate,avg_frame_rate", picture).split('\n');
    const QStringList timing = MediaFixtures::probeEntry(path, "stream=start_time,duration", picture).split('\n');
    const QString packets = MediaFixtures::probeEntry(path, "stream=nb_frames", picture);
    return {meta.videoStream,
            meta.rate,
            rates.size() == 2 && rates[0] == rates[1],
            meta.containerStart,
            packets.toLongLong(),
            timing.size() == 2 ? timing[0].toDouble() + timing[1].toDouble() : 0.0,
            // No stream id: the container's own index is not read, the packets are.
            QString()};
}

// ffprobe, noting in listings each time it is asked for every packet of a stream.
void overrideProbe(const QString& folder, const QString& listings)
{
    const QString body = QString("case \"$*\" in *packet=pts_time*) case \"$*\" in *-read_intervals*) ;; "
                                 "*) echo whole >> '%1';; esac;; esac\nexec '%2' \"$@\"\n")
                             .arg(listings, FFmpegLocator::ffprobePath());
    FFmpegLocator::overrideToolPathsForTesting(FFmpegLocator::ffmpegPath(), writeFakeTool(folder, "ffprobe", body));
}

struct Chunk {
    qint64 firstFrame;
    qint64 frameCount;
    bool operator==(const Chunk&) const = default;
};

QList<Chunk> chunksOf(const QString& path, const ProbedMetadata& meta, const VideoFrames::Frames& frames,
                      double chunkSeconds, int encodesAtOnce)
{
    ProbedMetadata planned = meta;
    planned.frameCount = frames.count;
    planned.videoStart = frames.start;
    planned.frameTimes = frames.times;
    planned.keyFrames = frames.keyFrames;
    const EncodeRequest request{path, planned, proxyFormatFor(QualityPreset::tiny), false};
    const PlanPaths paths{"/out/A_proxy.mp4", "/out/.tmp_A_proxy.mp4", "/out/.chunks_A"};
    QList<Chunk> chunks;
    for (const EncodeStep& step : EncodePlanning::plan(request, paths, chunkSeconds, "/fonts/mono.ttf", encodesAtOnce).steps)
        chunks.append({step.firstFrame, step.frameCount});
    return chunks;
}

} // namespace

// The planner reads a long stream of a constant rate only around its start,
// its end and where its chunks begin, and plans from that exactly what it
// plans from every packet; any stream those reads cannot vouch for is read
// whole. The sources are where a short read goes wrong: keyframes one frame
// after a chunk's end, leading frames of an open GOP stored after their
// keyframe, keyframes further apart than one read, 1001 rates, sound
// interleaved, an edit list that drops frames, frames at irregular times.
class PlanReadingTest : public QObject {
    Q_OBJECT

private slots:
    void plansFromPartsWhatItPlansFromEveryPacket_data();
    void plansFromPartsWhatItPlansFromEveryPacket();
};

void PlanReadingTest::plansFromPartsWhatItPlansFromEveryPacket_data()
{
    QTest::addColumn<QStringList>("makeArguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("chunkSeconds");
    // How many encodes the run keeps busy: the chunks are cut to fill them.
    QTest::addColumn<int>("encodesAtOnce");
    // Where a copy of it made without re-encoding starts, when it is such a copy (an edit list).
    QTest::addColumn<double>("copiedFrom");
    // Whether only parts of it are read.
    QTest::addColumn<bool>("readInParts");

    // 2 s is 60 frames at 29.97: each keyframe falls one frame after a chunk's end.
    QTest::newRow("h264 open GOP, 29.97, keyframe one after each chunk's end, with sound")
        << picture("30000/1001") + sound() + h264(61, "open-gop=1") + QStringList{"-c:a", "aac"} << "open.mov"
        << 2.0 << 1 << 0.0 << true;
    QTest::newRow("h264 open GOP, 29.97, with sound, cut for 3 encodes")
        << picture("30000/1001") + sound() + h264(61, "open-gop=1") + QStringList{"-c:a", "aac"} << "open.mov"
        << 2.0 << 3 << 0.0 << true;
    QTest::newRow("h264, 23.976, keyframes further apart than a read")
        << picture("24000/1001") + h264(150) << "sparse.mp4" << 2.0 << 1 << 0.0 << true;
    QTest::newRow("mpeg-2 long GOP, 29.97, in MOV")
        << picture("30000/1001") + QStringList{"-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-q:v", "8"}
        << "m2v.mov" << 1.5 << 1 << 0.0 << true;
    QTest::newRow("mpeg-2 long GOP, 29.97, in MOV, cut for 7 encodes")
        << picture("30000/1001") + QStringList{"-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-q:v", "8"}
        << "m2v.mov" << 5.0 << 7 << 0.0 << true;
    QTest::newRow("h264 closed GOP, 59.94, one chunk") << picture("60000/1001") + h264(30) << "closed.mov" << 90.0
                                                        << 4 << 0.0 << true;
    QTest::newRow("mpeg-2 in MXF, which does not count its packets")
        << picture("30000/1001") + QStringList{"-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-q:v", "8"}
        << "m2v.mxf" << 2.0 << 1 << 0.0 << false;
    QTest::newRow("frames at irregular times, 1/90000")
        << picture("30")
               + QStringList{"-vf", "settb=1/90000,setpts='N/30/TB+0.004*mod(N,2)/TB'", "-fps_mode", "passthrough",
                             "-enc_time_base", "1/90000", "-video_track_timescale", "90000"}
               + h264(30)
        << "vfr.mp4" << 2.0 << 1 << 0.0 << false;
    QTest::newRow("h264 with an edit list that drops frames")
        << picture("30000/1001") + h264(30) << "cut.mp4" << 2.0 << 1 << 0.5 << false;
}

void PlanReadingTest::plansFromPartsWhatItPlansFromEveryPacket()
{
    QFETCH(QStringList, makeArguments);
    QFETCH(QString, fileName);
    QFETCH(double, chunkSeconds);
    QFETCH(int, encodesAtOnce);
    QFETCH(double, copiedFrom);
    QFETCH(bool, readInParts);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(runTool("ffmpeg", quiet(makeArguments + QStringList{path})));
    // A copy that starts between keyframes: its edit list drops the frames before its start.
    if (copiedFrom > 0.0) {
        const QString whole = dir.filePath("whole." + QFileInfo(path).suffix());
        QVERIFY(QFile::rename(path, whole));
        QVERIFY(runTool("ffmpeg", quiet({"-ss", QString::number(copiedFrom), "-i", whole, "-c", "copy", path})));
    }

    const MetadataProbe::Result probed = MetadataProbe::probe(path);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    QVERIFY(meta);
    const VideoFrames::Header header = headerOf(path, *meta);
    const VideoFrames::Result wholeResult = VideoFrames::read(path, header, nullptr);
    const QString listings = dir.filePath("whole listings");
    overrideProbe(dir.path(), listings);
    const VideoFrames::Result partsResult = VideoFrames::read(path, header, nullptr, chunkSeconds, encodesAtOnce);
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    const VideoFrames::Frames* whole = std::get_if<VideoFrames::Frames>(&wholeResult);
    const VideoFrames::Frames* parts = std::get_if<VideoFrames::Frames>(&partsResult);
    QVERIFY(whole && parts);

    QCOMPARE(parts->count, whole->count);
    QCOMPARE(parts->start, whole->start);
    QCOMPARE(parts->times, whole->times);
    const QList<Chunk> planned = chunksOf(path, *meta, *parts, chunkSeconds, encodesAtOnce);
    QCOMPARE(planned, chunksOf(path, *meta, *whole, chunkSeconds, encodesAtOnce));
    QCOMPARE(planned.size() > 1, chunkSeconds < sourceSeconds / 2);
    QCOMPARE(QFile::exists(listings), !readInParts);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    PlanReadingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_planreading.moc"
