/*
 * Runs whole encodes of small generated clips and checks the proxy and the folders around it. A
 * test makes a source in a fresh temporary folder, probes it, and hands both to PlanRunner, either
 * in one call with encode or as planFor followed by run, which lets it look at the chunk folder.
 * Failures come from a damaged source, an impossible path, false metadata, or a script put in
 * ffmpeg's place that can pass commands on to the real tool. The tests then check the error text
 * in tail, which files are left, and that a file already at the final name keeps its bytes.
 */
#include "FakeTool.h"
#include "media/FFmpegLocator.h"
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/MetadataProbe.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>


using MediaFixtures::SourceRecipe;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails for a
// missing file too.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so content already at the path is replaced. The result is false if the file
// cannot be opened or takes fewer bytes than given.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Overwrites the media data of a MOV, leaving its index (at the end) intact:
// ffprobe still reads it, ffmpeg cannot decode it.
bool scrambleMediaData(const QString& path)
{
    QByteArray bytes = readAll(path);
    // Both searches find the four letters of an atom's type, which stand after its four size
    // bytes. The search for moov runs from the end, so the same letters turning up earlier in the
    // media data do no harm.
    const qsizetype data = bytes.indexOf("mdat");
    const qsizetype index = bytes.lastIndexOf("moov");
    if (data < 0 || index < data)
        return false;
    // The fixed seed gives the same bytes in each run, so ffmpeg meets the same damage every time.
    QRandomGenerator random(7);
    // Starting 16 bytes after the type letters spares the rest of the mdat header, even one with a
    // 64-bit size, and stopping 8 before moov spares that atom's size field. With mdat at 36 and
    // moov at 5000, bytes 52 to 4991 are overwritten, and the size at 4996 to 4999 stays.
    for (qsizetype i = data + 16; i < index - 8; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return writeAll(path, bytes);
}

} // namespace

// Whole encodes with the real ffmpeg: what a proxy holds, and how every kind
// of failure leaves the files.
class EncodeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function and each data row.
    void init();
    void cleanup();

    void singlePassMakesTheProxy();
    void singlePassWithoutAudio();
    void singlePassFailureLeavesTheFinalFileAlone_data();
    void singlePassFailureLeavesTheFinalFileAlone();

    void chunkedMakesTheProxy_data();
    void chunkedMakesTheProxy();
    void chunkFailureKeepsTheEarlierParts();
    void joinFailureKeepsThePartsAndItsWords();
    void chunkWithoutVideoFails();

private:
    QString makeSource(const SourceRecipe& clip);
    ProbedMetadata probe(const QString& source);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void EncodeTest::init()
{
    // Assigning a new QTemporaryDir destroys the former one, which deletes its files, so each case
    // starts with an empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
}

void EncodeTest::cleanup()
{
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
}

QString EncodeTest::makeSource(const SourceRecipe& clip)
{
    return MediaFixtures::makeSource(m_dir->path(), clip);
}

// If the probe gives anything but metadata, get_if returns null and the caller gets an empty
// ProbedMetadata. The test goes on, and the fault shows in its later checks.
ProbedMetadata EncodeTest::probe(const QString& source)
{
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    return meta ? *meta : ProbedMetadata{};
}

void EncodeTest::singlePassMakesTheProxy()
{
    SourceRecipe clip;
    clip.durationSeconds = 2.0;
    clip.size = {1280, 720};
    clip.rate = "25";
    clip.audioStreams = 2;
    clip.timecode = "01:00:00:00";
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    const QString finalPath = m_dir->filePath("clip_proxy.mp4");
    const QString tmpPath = m_dir->filePath(".tmp_clip_proxy.mp4");
    // Whatever was put at the final name while the encode ran stays, and the move fails.
    QVERIFY(writeAll(finalPath, "somebody else's file"));
    // The step that must fail here is the move to the final name. The file in the way keeps its
    // bytes, and the temporary file is removed rather than left behind.
    const PlanRunner::Outcome refused =
        PlanRunner::encode(source, probe(source), QualityPreset::standard, true, finalPath);
    QVERIFY(!refused.success);
    QVERIFY2(refused.tail.endsWith("something else was put at that name meanwhile, and is left there"),
             qPrintable(refused.tail));
    QCOMPARE(readAll(finalPath), QByteArray("somebody else's file"));
    QVERIFY(!QFile::exists(tmpPath));
    // Frees the name, so that the same encode can now succeed.
    QVERIFY(QFile::remove(finalPath));

    const PlanRunner::Outcome result =
        PlanRunner::encode(source, probe(source), QualityPreset::standard, true, finalPath);
    QVERIFY2(result.success, qPrintable(result.tail));
    QVERIFY(!QFile::exists(tmpPath));

    // The standard preset brings the 1280 wide source down to 960. probeEntry gives one value to a
    // line.
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream=codec_name,width,pix_fmt", "v"), "h264\n960\nyuv420p");
    // 2 seconds at 25 frames a second make 50.
    QCOMPARE(MediaFixtures::videoFrameCount(finalPath), 50);
    // The two source streams are mixed into one stereo track.
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream=codec_name,sample_rate,channels", "a"), "aac\n48000\n2");
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream_tags=timecode", "v"), "01:00:00:00");
    const QByteArray bytes = readAll(finalPath);
    QVERIFY2(bytes.indexOf("moov") < bytes.indexOf("mdat"), "the index comes first, for fast start");
}

void EncodeTest::singlePassWithoutAudio()
{
    SourceRecipe clip;
    clip.size = {1280, 720};
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    const QString finalPath = m_dir->filePath("clip_proxy.mp4");

    const PlanRunner::Outcome result =
        PlanRunner::encode(source, probe(source), QualityPreset::smaller, false, finalPath);
    QVERIFY2(result.success, qPrintable(result.tail));
    // The smaller preset gives a width of 720. The empty answer for the audio streams below means
    // that the proxy has none.
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream=width", "v"), "720");
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream=index", "a"), "");
}

void EncodeTest::singlePassFailureLeavesTheFinalFileAlone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expectedTail");

    QStringList forty;
    for (int i = 1; i <= 40; ++i)
        forty << QString("complaint %1").arg(i);
    QTest::newRow("undecodable source") << "scrambled" << "Invalid data found when processing input";
    QTest::newRow("output folder is a file") << "unwritable" << "Not a directory";
    // mid(15) drops complaints 1 to 15 and leaves 16 to 40, so at least the last 25 lines must
    // stand in the tail, in order and in one piece.
    QTest::newRow("40 error lines") << "forty lines" << forty.mid(15).join('\n');
    // An exit status of 0 is not enough: without a video frame the encode counts as failed and
    // gets a message of its own.
    QTest::newRow("success without frames") << "no frames" << "ffmpeg finished without writing any video frame.";
    QTest::newRow("seek past the end: ffmpeg counts no frame")
        << "seek past the end" << "ffmpeg finished without writing any video frame.";
    QTest::newRow("ffmpeg missing") << "missing" << "no-such-ffmpeg: No such file or directory";
}

void EncodeTest::singlePassFailureLeavesTheFinalFileAlone()
{
    QFETCH(QString, fault);
    QFETCH(QString, expectedTail);

    SourceRecipe clip;
    clip.audioStreams = 1;
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    // Probed before a fault is set up, so the metadata describes the intact clip and the failure
    // comes from the encode itself.
    const ProbedMetadata meta = probe(source);

    QString outDir = m_dir->filePath("burnin_proxies");
    QVERIFY(QDir().mkpath(outDir));
    if (fault == "scrambled")
        QVERIFY(scrambleMediaData(source));
    if (fault == "unwritable")
        outDir = source; // a path beneath a regular file cannot be written, even by root
    // The empty loop leaves the last argument, which is the output path, in $last. The script
    // writes a partial file there before it fails, so the check that the temporary file is gone
    // has something to catch.
    if (fault == "forty lines")
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(m_dir->path(), "ffmpeg",
                          "for last; do :; done; echo partial > \"$last\"\n"
                          "i=1; while [ $i -le 40 ]; do echo \"complaint $i\" >&2; i=$((i+1)); done; exit 1"),
            QString());
    // The redirection creates the output with no bytes in it, while the exit status reports
    // success.
    if (fault == "no frames")
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(m_dir->path(), "ffmpeg", "for last; do :; done; : > \"$last\"; exit 0"), QString());
    if (fault == "missing")
        FFmpegLocator::overrideToolPathsForTesting(m_dir->filePath("no-such-ffmpeg"), QString());
    // ffmpegPath() is evaluated before the override takes effect, so the script starts the real
    // ffmpeg and not itself. As the first option, -ss applies to the first input and seeks to 1000
    // seconds, beyond the end of the clip.
    if (fault == "seek past the end")
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(m_dir->path(), "ffmpeg", QString("exec '%1' -ss 1000 \"$@\"").arg(FFmpegLocator::ffmpegPath())),
            QString());

    const QString finalPath = outDir + "/clip_proxy.mp4";
    const QString tmpPath = outDir + "/.tmp_clip_proxy.mp4";
    // In that row outDir is the source file itself, so no older proxy can be put beneath it and
    // there is none to preserve.
    const bool hasOldProxy = fault != "unwritable";
    if (hasOldProxy)
        QVERIFY(writeAll(finalPath, "an older proxy"));

    const PlanRunner::Outcome result = PlanRunner::encode(source, meta, QualityPreset::tiny, true, finalPath);
    QVERIFY(!result.success);
    QVERIFY2(result.tail.contains(expectedTail), qPrintable(result.tail));
    QVERIFY(!QFile::exists(tmpPath));
    if (hasOldProxy)
        QCOMPARE(readAll(finalPath), "an older proxy");
}

// The awkward name holds a quote, a percent sign, brackets, a comma and a colon, which have a
// meaning in ffmpeg's filter or list syntax, as well as a letter outside ASCII.
void EncodeTest::chunkedMakesTheProxy_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("audioStreams");
    QTest::newRow("one audio stream") << "A001.mov" << 1;
    QTest::newRow("no audio") << "A002.mp4" << 0;
    QTest::newRow("mxf, two audio streams") << "A003.mxf" << 2;
    // The chunk folder carries the source's name.
    QTest::newRow("awkward name") << "it's 50% [a;b], c:d #2? é.mov" << 0;
}

void EncodeTest::chunkedMakesTheProxy()
{
    QFETCH(QString, fileName);
    QFETCH(int, audioStreams);

    SourceRecipe clip;
    clip.fileName = fileName;
    clip.durationSeconds = 7.0;
    clip.rate = "25";
    clip.audioStreams = audioStreams;
    clip.timecode = "01:00:00:00";
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    const QString outDir = m_dir->filePath("burnin_proxies");
    const QString finalPath = outDir + "/proxy.mp4";
    // The limit of 3 seconds a chunk is well below the 7 seconds of the clip, so the plan has to
    // split it.
    const EncodePlan plan = PlanRunner::planFor(source, probe(source), QualityPreset::tiny, true, finalPath, 3.0);
    QVERIFY(plan.isChunked);
    const QString chunkFolder = plan.chunkFolder;
    // Left over by an earlier attempt.
    QVERIFY(QDir().mkpath(chunkFolder));
    // 7 seconds in chunks of about 3 do not reach part_0005, so the run would not overwrite this
    // file: it goes only if the folder is cleared or removed.
    QVERIFY(writeAll(chunkFolder + "/part_0005.mp4", "stale"));

    const PlanRunner::Outcome result = PlanRunner::run(plan, finalPath);
    QVERIFY2(result.success, qPrintable(result.tail));

    QVERIFY(!QFileInfo::exists(chunkFolder));
    // Hidden entries are listed as well, so a forgotten temporary file would show up here.
    QCOMPARE(QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"proxy.mp4"});
    // 7 seconds at 25 frames make 175. A frame lost or doubled at a cut would change the count.
    QCOMPARE(MediaFixtures::videoFrameCount(finalPath), 175);
    // Two source streams still end up as one audio stream. The data stream is the timecode track.
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream=codec_type"),
             audioStreams > 0 ? "video\naudio\ndata" : "video\ndata");
    QCOMPARE(MediaFixtures::probeEntry(finalPath, "stream_tags=timecode", "v"), "01:00:00:00");
    const QByteArray bytes = readAll(finalPath);
    QVERIFY2(bytes.indexOf("moov") < bytes.indexOf("mdat"), "the index comes first, for fast start");
}

void EncodeTest::chunkFailureKeepsTheEarlierParts()
{
    SourceRecipe clip;
    clip.durationSeconds = 7.0;
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    const QString outDir = m_dir->filePath("burnin_proxies");
    const QString finalPath = outDir + "/clip_proxy.mp4";
    // Planned while the real ffmpeg is still in place, so the fake takes part in the run alone.
    const EncodePlan plan = PlanRunner::planFor(source, probe(source), QualityPreset::tiny, true, finalPath, 3.0);
    const QString chunkFolder = plan.chunkFolder;

    // ffmpeg itself, except for the second chunk.
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(m_dir->path(), "ffmpeg",
                      QString("case \"$*\" in *part_0001.mp4*) echo 'Conversion failed!' >&2; exit 1;; esac\n"
                              "exec '%1' \"$@\"")
                          .arg(FFmpegLocator::ffmpegPath())),
        QString());
    // The script looks for part_0001.mp4 among its arguments and fails that command; others go on
    // to the real ffmpeg, so the first chunk is encoded properly.
    const PlanRunner::Outcome failed = PlanRunner::run(plan, finalPath);
    QVERIFY(!failed.success);
    QVERIFY2(failed.tail.endsWith("Conversion failed!"), qPrintable(failed.tail));
    // The finished first part stays, the failed second one leaves no file behind, and no third one
    // is there.
    QCOMPARE(QDir(chunkFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"part_0000.mp4"});
    QVERIFY(!QFile::exists(finalPath));

    // The next attempt starts afresh and cleans up after itself.
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    // Runs the same plan again, over a folder that still holds the first part.
    const PlanRunner::Outcome retried = PlanRunner::run(plan, finalPath);
    QVERIFY2(retried.success, qPrintable(retried.tail));
    QVERIFY(!QFileInfo::exists(chunkFolder));
    // The clip has 10 frames a second, so 7 seconds make 70, and the part from the failed run is
    // not counted twice.
    QCOMPARE(MediaFixtures::videoFrameCount(finalPath), 70);
}

void EncodeTest::joinFailureKeepsThePartsAndItsWords()
{
    SourceRecipe clip;
    clip.durationSeconds = 7.0;
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    const QString outDir = m_dir->filePath("burnin_proxies");
    const QString finalPath = outDir + "/clip_proxy.mp4";
    // The cut at frame 24 moves on to the keyframe at 30, and the one at 48 to the keyframe at 50.
    // The parts therefore hold 30, 20 and 20 frames, which gives the durations 3.0 and 2.0 in the
    // list checked below.
    const EncodePlan plan = PlanRunner::planFor(source, probe(source), QualityPreset::tiny, true, finalPath, 3.0);
    const QString chunkFolder = plan.chunkFolder;
    QVERIFY(QDir().mkpath(outDir));
    QVERIFY(writeAll(finalPath, "an older proxy"));

    // The join is the command with "concat" among its arguments, so the three chunks are encoded
    // by the real ffmpeg and just the last step fails.
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(m_dir->path(), "ffmpeg",
                      QString("case \"$*\" in *concat*) echo 'concat.txt: join refused' >&2; exit 1;; esac\n"
                              "exec '%1' \"$@\"")
                          .arg(FFmpegLocator::ffmpegPath())),
        QString());
    const PlanRunner::Outcome result = PlanRunner::run(plan, finalPath);
    QVERIFY(!result.success);
    QVERIFY2(result.tail.endsWith("concat.txt: join refused"), qPrintable(result.tail));
    // The list stays beside the parts when the join fails, which is what lets the test read it.
    // QDir::Name fixes the order for the comparison.
    QCOMPARE(QDir(chunkFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"concat.txt", "part_0000.mp4", "part_0001.mp4", "part_0002.mp4"}));
    // Every part by its name beside the list, with its exact length but the
    // last: 70 frames at 10 a second cut after 24 and 48, on the keyframes
    // that follow (one a second).
    QCOMPARE(readAll(chunkFolder + "/concat.txt"),
             QByteArray("file 'part_0000.mp4'\nduration 3.0\nfile 'part_0001.mp4'\nduration 2.0\n"
                        "file 'part_0002.mp4'\n"));
    QCOMPARE(readAll(finalPath), "an older proxy");
}

void EncodeTest::chunkWithoutVideoFails()
{
    SourceRecipe clip;
    clip.durationSeconds = 4.0;
    const QString source = makeSource(clip);
    QVERIFY(!source.isEmpty());
    // A container that claims more frames, and keyframes, than its video holds.
    ProbedMetadata meta = probe(source);
    // 4 seconds at 10 frames a second. The numbers set next claim 90 frames and a keyframe at 60,
    // which is 20 frames past the real end.
    QCOMPARE(meta.frameCount, 40);
    meta.frameCount = 90;
    meta.keyFrames.append(60);
    const QString finalPath = m_dir->filePath("burnin_proxies/clip_proxy.mp4");
    // Its seek past the end shows no frame, so a run encodes it in one step.
    QVERIFY(!PlanRunner::planFor(source, meta, QualityPreset::tiny, true, finalPath, 3.0).isChunked);

    // Planned without its seeks tried, the chunk past the end has nothing to encode.
    const EncodeRequest request{source, meta, proxyFormatFor(QualityPreset::tiny), true};
    // These paths are written out by hand, because the planner is called here without
    // PlanRunner::planFor.
    const PlanPaths paths{finalPath, m_dir->filePath("burnin_proxies/.tmp_clip_proxy.mp4"),
                          m_dir->filePath("burnin_proxies/.chunks_clip_proxy")};
    // Given the false metadata directly, the planner takes keyframe 60 at its word and splits the
    // clip, where planFor did not.
    const EncodePlan plan = EncodePlanning::plan(request, paths, 3.0, FFmpegLocator::overlayFontPath());
    QVERIFY(plan.isChunked);
    const PlanRunner::Outcome result = PlanRunner::run(plan, finalPath);
    QVERIFY(!result.success);
    QVERIFY2(result.tail.endsWith("ffmpeg finished without writing any video frame."), qPrintable(result.tail));
    // A chunk without video must fail the whole run: joining the others would give a proxy that
    // looks finished but is short.
    QVERIFY(!QFile::exists(finalPath));
}

// No test here needs a widget, so QCoreApplication will do. The exit status is the number of
// failed tests.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncodeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encode.moc"
