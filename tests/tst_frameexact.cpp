#include "FakeTool.h"
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/ProcessRunner.h"

#include <QProcess>
#include <QRegularExpression>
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

// A moving test picture with its frame number drawn large, so that every
// frame differs clearly from its neighbours at any rate.
QStringList lavfiPicture(const QString& rate, double seconds, const QString& after = QString())
{
    const QString number = QString(",drawtext=fontfile='%1':text='%{n}':fontsize=44:fontcolor=white:box=1:"
                                   "boxcolor=black:x=8:y=20")
                               .arg(FFmpegLocator::overlayFontPath());
    return {"-f", "lavfi", "-i",
            QString("testsrc2=size=160x90:rate=%1:duration=%2%3%4").arg(rate).arg(seconds).arg(number, after)};
}

QStringList quiet(const QStringList& arguments)
{
    return QStringList{"-v", "error", "-y"} + arguments;
}

// The kinds of source that cameras and phones write, each with what makes it hard.
bool makeSource(const QString& kind, const QString& path)
{
    const QString vfrTimes = ",settb=1/90000,setpts='(N+floor(N/3)*0.4+0.3*sin(N))/30/TB'";
    if (kind == "h264 open GOP, keyframe one after a boundary")
        // 2 s at 29.97 is 60 frames: the keyframes at 61 and 122 come one frame
        // after each boundary, and the frames just before them are their leading frames.
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 7) + QStringList{
                                           "-c:v", "libx264", "-bf", "3", "-x264-params",
                                           "open-gop=1:keyint=1000:scenecut=0", "-force_key_frames",
                                           "expr:eq(n,61)+eq(n,122)+eq(n,185)", path}));
    if (kind == "hevc x265 defaults, 23.976")
        return runTool("ffmpeg", quiet(lavfiPicture("24000/1001", 12) + QStringList{
                                           "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params",
                                           "log-level=error", path}));
    if (kind == "mpeg-2 long GOP in MOV" || kind == "mpeg-2 long GOP in MXF")
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 7) + QStringList{
                                           "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-q:v", "4", path}));
    if (kind == "vfr phone file, turned") {
        // ffmpeg 5.1 writes the rotate tag as a display matrix only when copying streams.
        const QString unturned = path + ".unturned.mp4";
        return runTool("ffmpeg", quiet(lavfiPicture("30", 7, vfrTimes) + QStringList{
                                           "-fps_mode", "passthrough", "-enc_time_base", "1/90000",
                                           "-video_track_timescale", "90000", "-c:v", "libx264", "-preset",
                                           "ultrafast", "-bf", "2", "-g", "25", unturned}))
            && runTool("ffmpeg", quiet({"-i", unturned, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
    }
    if (kind == "vfr with an edit list") {
        // A cut without re-encoding keeps the packets from the keyframe before
        // the cut; the edit list drops them.
        const QString whole = path + ".whole.mp4";
        return runTool("ffmpeg", quiet(lavfiPicture("30", 8, vfrTimes) + QStringList{
                                           "-fps_mode", "passthrough", "-enc_time_base", "1/90000",
                                           "-video_track_timescale", "90000", "-c:v", "libx264", "-preset",
                                           "ultrafast", "-bf", "2", "-g", "40", whole}))
            && runTool("ffmpeg", quiet({"-ss", "0.9", "-i", whole, "-c", "copy", path}));
    }
    if (kind == "closed GOP 59.94")
        return runTool("ffmpeg", quiet(lavfiPicture("60000/1001", 5) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", path}));
    if (kind == "intra 29.97")
        return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 5) + QStringList{
                                           "-c:v", "libx264", "-preset", "ultrafast", "-g", "1", path}));
    return false;
}

// Every frame a decoder presents, in order, as gray pixels.
QList<QByteArray> decodedFrames(const QString& path, const QSize& size)
{
    QByteArray raw;
    if (!runTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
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
QList<double> frameTimes(const QString& path)
{
    QByteArray text;
    runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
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

QSize pictureSize(const QString& path)
{
    const QString size = MediaFixtures::probeEntry(path, "stream=width,height", "v:0");
    const QStringList parts = size.split('\n');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// A flash of white and a beep together every 2 s, from 1 s, on a 29.97
// picture; the sound starts soundLate seconds after the picture (before it
// when negative), and both start at streamStart.
bool makeFlashAndBeep(const QString& path, double soundLate, double streamStart, const QString& audioCodec)
{
    const double pictureDelay = std::max(0.0, -soundLate);
    const double soundDelay = std::max(0.0, soundLate);
    const QString flash =
        QString(",geq=lum='if(between(mod(T+%1\\,2)\\,1\\,1.1)\\,235\\,lum(X\\,Y))':cb='cb(X,Y)':cr='cr(X,Y)',"
                "setpts=PTS+%1/TB")
            .arg(pictureDelay);
    const QString beep = QString("sine=f=1000:sample_rate=48000:duration=6,"
                                 "volume='if(between(mod(t+%1,2),1,1.1),1,0)':eval=frame,asetpts=PTS+%1/TB")
                             .arg(soundDelay);
    return runTool("ffmpeg", quiet(lavfiPicture("30000/1001", 6, flash)
                                   + QStringList{"-f", "lavfi", "-i", beep, "-map", "0:v", "-map", "1:a", "-c:v",
                                                 "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "30", "-c:a",
                                                 audioCodec, "-copyts", "-output_ts_offset",
                                                 QString::number(streamStart), path}));
}

// When each flash begins and each beep begins, in the file's own times.
QList<double> onsets(const QString& path, bool ofSound)
{
    QByteArray errors;
    QProcess process;
    const QStringList arguments =
        ofSound ? QStringList{"-hide_banner", "-copyts", "-i", path, "-map", "0:a:0", "-af",
                              "silencedetect=n=-30dB:d=0.05", "-f", "null", "-"}
                : QStringList{"-hide_banner", "-copyts", "-i", path, "-map", "0:v:0", "-vf",
                              "signalstats,metadata=print:key=lavfi.signalstats.YAVG", "-f", "null", "-"};
    process.start("ffmpeg", arguments);
    process.waitForFinished(60000);
    const QString log = QString::fromUtf8(process.readAllStandardError());
    QList<double> times;
    if (ofSound) {
        static const QRegularExpression end("silence_end: ([0-9.]+)");
        for (auto match = end.globalMatch(log); match.hasNext();)
            times.append(match.next().captured(1).toDouble());
        return times;
    }
    static const QRegularExpression frame("pts_time:([0-9.]+)\\s*\\n[^\\n]*YAVG=([0-9.]+)");
    bool wasBright = false;
    for (auto match = frame.globalMatch(log); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const bool bright = found.captured(2).toDouble() > 200;
        if (bright && !wasBright)
            times.append(found.captured(1).toDouble());
        wasBright = bright;
    }
    return times;
}

} // namespace

// Each proxy frame is the source frame of the same index, wherever a chunk
// boundary falls, on the sources cameras and phones write; the sound keeps
// its place beside the picture; a source whose times start late is whole.
class FrameExactTest : public QObject {
    Q_OBJECT

private slots:
    void everyFrameIsTheSourceFrameOfItsIndex_data();
    void everyFrameIsTheSourceFrameOfItsIndex();
    void soundKeepsItsPlace_data();
    void soundKeepsItsPlace();
    void lateStartIsCompleteAndDone();
    void lostFramesAreNeverDone();
};

void FrameExactTest::everyFrameIsTheSourceFrameOfItsIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("chunkSeconds");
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
        QTest::addRow("%s, chunked", qPrintable(kind)) << kind << fileName << chunkSeconds;
    QTest::newRow("vfr phone file, turned, one step") << "vfr phone file, turned" << "phone.mp4" << noChunks;
    QTest::newRow("vfr with an edit list, one step") << "vfr with an edit list" << "cut.mp4" << noChunks;
}

void FrameExactTest::everyFrameIsTheSourceFrameOfItsIndex()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(double, chunkSeconds);

    QTemporaryDir dir;
    const QString source = dir.filePath(fileName);
    QVERIFY(makeSource(kind, source));
    const std::optional<ProbedMetadata> meta = BurnInEngine::probe(QUrl::fromLocalFile(source));
    QVERIFY(meta);
    if (kind.contains("turned"))
        QCOMPARE(QSize(meta->width, meta->height), QSize(90, 160));
    const QString proxy = dir.filePath("proxy.mp4");
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, false, proxy, chunkSeconds);
    QCOMPARE(plan.isChunked, chunkSeconds < noChunks);
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    const QSize size = pictureSize(proxy);
    const QList<QByteArray> sourceFrames = decodedFrames(source, size);
    const QList<QByteArray> proxyFrames = decodedFrames(proxy, size);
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
    const QList<double> sourceTimes = frameTimes(source);
    const QList<double> proxyTimes = frameTimes(proxy);
    QCOMPARE(proxyTimes.size(), sourceTimes.size());
    for (qsizetype k = 0; k < proxyTimes.size(); ++k) {
        QVERIFY2(std::abs(proxyTimes[k] - sourceTimes[k]) < 0.001,
                 qPrintable(QString("frame %1 at %2 s, in the source at %3 s")
                                .arg(k).arg(proxyTimes[k]).arg(sourceTimes[k])));
    }
}

void FrameExactTest::soundKeepsItsPlace_data()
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

void FrameExactTest::soundKeepsItsPlace()
{
    QFETCH(double, soundLate);
    QFETCH(double, streamStart);
    QFETCH(QString, audioCodec);
    QFETCH(double, chunkSeconds);

    QTemporaryDir dir;
    const QString source = dir.filePath("take.mov");
    QVERIFY(makeFlashAndBeep(source, soundLate, streamStart, audioCodec));
    const std::optional<ProbedMetadata> meta = BurnInEngine::probe(QUrl::fromLocalFile(source));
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

void FrameExactTest::lateStartIsCompleteAndDone()
{
    RunnerFixtures::RunFolder folder;
    QVERIFY(makeFlashAndBeep(folder.path("late.mov"), 0.0, 10.0, "aac"));
    // The container counts its length from 0, its streams from 10 s.
    QVERIFY(MediaFixtures::probeEntry(folder.path("late.mov"), "format=duration").toDouble() > 15.0);

    BurnInEngine engine;
    engine.enqueue({folder.url("late.mov")});
    QVERIFY(RunnerFixtures::runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QString proxy = folder.outPath("late_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(folder.path("late.mov")));
}

void FrameExactTest::lostFramesAreNeverDone()
{
    RunnerFixtures::RunFolder folder;
    QVERIFY(makeSource("intra 29.97", folder.path("take.mov")));
    const qint64 frames = MediaFixtures::videoFrameCount(folder.path("take.mov"));
    // An ffprobe that reports one packet more than the file holds: the plan
    // then expects a frame that the proxy cannot have.
    const QString ffprobe = writeFakeTool(
        folder.path(), "ffprobe",
        QString("'%1' \"$@\"\nstatus=$?\ncase \"$*\" in *packet=pts_time,flags*) echo '99.0,K_';; esac\nexit $status")
            .arg(FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(QString(), ffprobe);
    BurnInEngine engine;
    engine.enqueue({folder.url("take.mov")});
    QVERIFY(RunnerFixtures::runToEnd(engine));
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    const ProxyJob job = engine.jobs().first();
    QVERIFY2(job.status.isFailed(), qPrintable(job.status.label()));
    QCOMPARE(job.status.reason(), QString("proxy has %1 of the source's %2 frames").arg(frames).arg(frames + 1));
    const QList<QByteArray> lines = folder.manifestLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.last().split(',').value(7), QByteArray("failed: encode error"));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    FrameExactTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frameexact.moc"
