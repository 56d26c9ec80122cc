/*
 * Checks that the length and frame count read from a proxy's own index equal what ffprobe reports,
 * and that the index gives no answer for files it does not fully describe. initTestCase makes the
 * sources and encodes them twice with the command line program, with and without burn-in. The
 * later tests depend on those proxies and on their folder names. The damage test builds broken
 * variants from one of them, byte by byte or with ffmpeg. The last test puts a logging script in
 * ffprobe's place to count its runs while the engine works.
 */
#include "CameraSources.h"
#include "CliProcess.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/QualityPreset.h"
#include "media/FFmpegLocator.h"
#include "media/ProxyIndex.h"
#include "media/VideoFrames.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using MediaFixtures::runTool;
using RunnerFixtures::RunFolder;

namespace {

const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);

// What ffprobe says of a file's first picture stream, asked as the checks
// asked it before the index: its length and its packets counted.
VideoFrames::Summary probedSummary(const QString& path)
{
    QByteArray output;
    VideoFrames::Summary summary;
    // A failed run returns the summary as it was created, without a length.
    if (!runTool("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                  "stream=duration,nb_read_packets", "-of", "json", path},
                 &output))
        return summary;
    const QJsonObject stream = QJsonDocument::fromJson(output).object().value("streams").toArray().first().toObject();
    bool ok = false;
    // ffprobe writes these numbers as JSON strings, so they are read as text first. A length that
    // does not parse leaves seconds unset instead of 0.
    const double seconds = stream.value("duration").toString().toDouble(&ok);
    if (ok)
        summary.seconds = seconds;
    // A missing count becomes 0, which the agreement test rejects before it compares anything.
    summary.count = stream.value("nb_read_packets").toString().toLongLong(&ok);
    return summary;
}

// The frames a decoder shows of the file's first picture stream.
qint64 shownFrames(const QString& path)
{
    QByteArray output;
    if (!runTool("ffprobe",
                 {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames",
                  "-of", "json", path},
                 &output))
        return -1;
    const QJsonObject stream = QJsonDocument::fromJson(output).object().value("streams").toArray().first().toObject();
    return stream.value("nb_read_frames").toString().toLongLong();
}

QString describe(const std::optional<VideoFrames::Summary>& summary)
{
    if (!summary)
        return "nothing";
    return QString("%1 frames, %2 s")
        .arg(summary->count)
        .arg(summary->seconds ? QString::number(*summary->seconds, 'f', 6) : "no length");
}

// The lengths have to be the same number, with no tolerance. Two missing lengths count as equal.
bool sameSummary(const VideoFrames::Summary& a, const VideoFrames::Summary& b)
{
    return a.count == b.count && a.seconds == b.seconds;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A write that stores fewer bytes than given counts as failed, so no test goes on with a file
    // shorter than it meant to make.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The bytes 00 00 01 2c give 300. The caller has to make sure that four bytes are there from at
// onwards.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    // Without the quint8 cast, a byte from 0x80 up could turn negative and overwrite the higher
    // bits.
    for (qsizetype i = at; i < at + 4; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

void putBigEndian32(QByteArray& bytes, qsizetype at, quint32 value)
{
    // Goes from the last byte to the first, since the lowest eight bits belong at the end.
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xff);
}

// Where the top-level box of the type starts in bytes; -1 when there is none.
qsizetype topLevelBox(const QByteArray& bytes, const QByteArray& type)
{
    // A box starts with four bytes of size and four of type. Stepping by size looks only at the
    // outer level, so the same letters inside another box do not match. With a 32-byte first box,
    // the next look is at 32.
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        if (bytes.mid(at + 4, 4) == type)
            return at;
        const quint32 size = bigEndian32(bytes, at);
        // Sizes below 8 do not give the length of a box with its header, and a size of 0 would
        // keep the loop in place for good.
        if (size < 8)
            return -1;
        at += size;
    }
    return -1;
}

} // namespace

// The encodes are made once and shared by the tests, so a test that damages a proxy or replaces a
// tool must work on its own copy and undo the replacement.
class ProxyIndexTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void agreesWithFfprobeOnRealProxies_data();
    void agreesWithFfprobeOnRealProxies();
    void leavesToFfprobeWhatItCannotVouchFor_data();
    void leavesToFfprobeWhatItCannotVouchFor();
    void aTinyClipIsCheckedWithoutAToolRun();

private:
    // The set is both the output folder and the row label, so its spelling has to match the
    // folders made in initTestCase.
    QString proxy(const QString& set, const QString& stem) const
    {
        return m_folder.filePath(set + "/" + stem + "_proxy.mp4");
    }

    QTemporaryDir m_folder;
};

void ProxyIndexTest::initTestCase()
{
    QualityPresets::setSaved(QualityPreset::tiny);
    m_folder.setAutoRemove(false);
    // The sources: sound with B-frames at a 1001 rate, portrait with a
    // timecode track, variable-rate phone clips on 1/600 timescales, and one
    // long enough to be encoded in chunks and joined.
    const QString sources = m_folder.filePath("sources");
    QVERIFY(QDir().mkpath(sources));
    // One recipe is changed from source to source, so what is not set again carries over: the
    // portrait clip keeps the two seconds, the sound stream and the 30000/1001 rate of the first.
    MediaFixtures::SourceRecipe recipe;
    recipe.fileName = "ntsc.mov";
    recipe.durationSeconds = 2.0;
    recipe.rate = "30000/1001";
    recipe.audioStreams = 1;
    QVERIFY(!MediaFixtures::makeSource(sources, recipe).isEmpty());
    recipe.fileName = "portrait.mp4";
    recipe.size = {90, 160};
    recipe.timecode = "01:00:00:00";
    QVERIFY(!MediaFixtures::makeSource(sources, recipe).isEmpty());
    recipe.fileName = "joined.mov";
    recipe.size = {160, 90};
    // Cleared so that the joined clip does not inherit the portrait clip's timecode.
    recipe.timecode.clear();
    recipe.rate = "24000/1001";
    recipe.durationSeconds = 91.0;
    QVERIFY(!MediaFixtures::makeSource(sources, recipe).isEmpty());
    QVERIFY(CameraSources::make("vfr phone file, turned", sources + "/phone.mov"));
    QVERIFY(CameraSources::make("iphone clip with sound, 1/600", sources + "/iphone.mov"));

    // The whole sources folder is encoded once per set, each into a folder named after the set.
    for (const QString& set : {QString("burn-in"), QString("no burn-in")}) {
        QStringList arguments = {"--preset", "tiny", "--jobs", "3", "-o", m_folder.filePath(set)};
        if (set == "no burn-in")
            arguments << "--no-burn-in";
        const CliProcess::Finished run
            = CliProcess::run(program, arguments << sources, m_folder.path(), CliProcess::headlessEnvironment());
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }
}

// Qt Test calls this after each test and each data row, failed ones too, so the logging ffprobe
// cannot stay in place.
void ProxyIndexTest::cleanup() { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); }

void ProxyIndexTest::agreesWithFfprobeOnRealProxies_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("stem");
    for (const QString set : {"burn-in", "no burn-in"}) {
        // Five sources in two sets make ten rows, named like "ntsc, burn-in".
        for (const QString stem : {"ntsc", "portrait", "joined", "phone", "iphone"})
            QTest::addRow("%s, %s", qPrintable(stem), qPrintable(set)) << set << stem;
    }
}

void ProxyIndexTest::agreesWithFfprobeOnRealProxies()
{
    QFETCH(QString, set);
    QFETCH(QString, stem);
    const QString path = proxy(set, stem);
    const std::optional<VideoFrames::Summary> indexed = ProxyIndex::summary(path, nullptr);
    const VideoFrames::Summary probed = probedSummary(path);
    // Comes first because agreement with an empty summary would prove nothing.
    QVERIFY2(probed.count > 0 && probed.seconds, qPrintable(path));
    QVERIFY2(indexed && sameSummary(*indexed, probed),
             qPrintable(describe(indexed) + " from the index, " + describe(probed) + " from ffprobe"));
    // As a user counts them: every frame the source shows, each shown once.
    const QString source = m_folder.filePath("sources/" + stem + (stem == "portrait" ? ".mp4" : ".mov"));
    QCOMPARE(indexed->count, shownFrames(source));
    // Decoded frames of source and proxy both have to equal the index's count. A frame dropped or
    // doubled in the encode would show here even if ffprobe and the index agree.
    QCOMPARE(shownFrames(path), indexed->count);
}

void ProxyIndexTest::leavesToFfprobeWhatItCannotVouchFor_data()
{
    // Files made from a whole proxy (its movie box first, as it is written):
    // cut short as a full disk leaves a file, or remade with an index that
    // does not say all of it.
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut halfway through its media") << "cut halfway";
    QTest::newRow("last byte missing") << "last byte missing";
    QTest::newRow("cut inside the movie box") << "cut inside moov";
    QTest::newRow("media box shortened to what is left of it") << "short mdat";
    QTest::newRow("edit list leaving out the first frames") << "first frames edited out";
    QTest::newRow("edit list leaving out the last frames") << "last frames edited out";
    QTest::newRow("cut without a new encode") << "cut by a copy";
    QTest::newRow("fragmented") << "fragmented";
}

void ProxyIndexTest::leavesToFfprobeWhatItCannotVouchFor()
{
    QFETCH(QString, damage);
    const QString whole = proxy("burn-in", "iphone");
    QFile wholeFile(whole);
    QVERIFY(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    const qsizetype movie = topLevelBox(bytes, "moov");
    const qsizetype media = topLevelBox(bytes, "mdat");
    // The cuts below rely on this order: taking bytes off the end hits the media and leaves the
    // movie box whole.
    QVERIFY(movie >= 0 && movie < media);
    const QString path = m_folder.filePath("damaged.mp4");
    // The rows share one path, so a file left by the row before must not stand in for one that was
    // not made.
    QFile::remove(path);
    if (damage == "cut halfway") {
        // With the media box at 10,000 in a file of 30,000 bytes, the first 20,000 are kept.
        QVERIFY(writeBytes(path, bytes.left(media + (bytes.size() - media) / 2)));
    } else if (damage == "last byte missing") {
        QVERIFY(writeBytes(path, bytes.left(bytes.size() - 1)));
    } else if (damage == "cut inside moov") {
        QVERIFY(writeBytes(path, bytes.left(movie + bigEndian32(bytes, movie) / 2)));
    } else if (damage == "short mdat") {
        // Each box's size says what is there: only the tables claim more.
        constexpr qsizetype lost = 4096;
        // The media box's size drops by the same 4096 bytes, so the boxes still add up to the
        // file's length. Only the sample tables inside the movie box point past its end.
        QByteArray shortened = bytes.left(bytes.size() - lost);
        putBigEndian32(shortened, media, bigEndian32(bytes, media) - lost);
        QVERIFY(writeBytes(path, shortened));
    } else if (damage == "first frames edited out") {
        // The picture track's edit list (the first one) starts three frames
        // (at 30 a second) later in its media, by its media header's timescale.
        QByteArray edited = bytes;
        // From the letters "elst": 4 bytes of type, 4 of version and flags, 4 of entry count and 4
        // of duration come before the media time.
        const qsizetype mediaTime = edited.indexOf("elst", movie) + 16;
        // After "mdhd" come version and flags, creation time and modification time, four bytes
        // each, and then the timescale.
        const qsizetype timescale = edited.indexOf("mdhd", movie) + 16;
        // A search that finds nothing returns -1 and ends up at 15, which the first two checks
        // catch. The other two refuse a match inside the media data.
        QVERIFY(mediaTime > 16 && timescale > 16 && mediaTime < media && timescale < media);
        // At a timescale of 15,360, for example, three frames of 1/30 second are 1,536 units.
        putBigEndian32(edited, mediaTime, bigEndian32(edited, mediaTime) + 3 * bigEndian32(edited, timescale) / 30);
        QVERIFY(writeBytes(path, edited));
    } else if (damage == "last frames edited out") {
        // Its span ends a tenth of a second (three frames) sooner, in the
        // movie's timescale of milliseconds.
        QByteArray edited = bytes;
        // The duration stands four bytes before the media time, hence 12. A failed search gives
        // 11.
        const qsizetype span = edited.indexOf("elst", movie) + 12;
        QVERIFY(span > 12 && span < media);
        // Subtracting 100 is a tenth of a second only at 1000 units a second, so the movie
        // header's timescale is checked first.
        QCOMPARE(bigEndian32(edited, edited.indexOf("mvhd", movie) + 16), 1000u);
        putBigEndian32(edited, span, bigEndian32(edited, span) - 100);
        QVERIFY(writeBytes(path, edited));
    } else if (damage == "cut by a copy") {
        // A copied picture stream can only begin at a keyframe, so the file may hold frames from
        // before the half second that are not meant to be shown.
        QVERIFY(runTool("ffmpeg",
                        {"-v", "error", "-y", "-ss", "0.5", "-i", whole, "-map", "0:v", "-map", "0:a", "-c", "copy",
                         "-movflags", "+faststart", path}));
    } else if (damage == "fragmented") {
        // With empty_moov the movie box lists no frames. They are described in the fragments that
        // follow it.
        QVERIFY(runTool("ffmpeg",
                        {"-v", "error", "-y", "-i", whole, "-map", "0:v", "-map", "0:a", "-c", "copy", "-movflags",
                         "frag_keyframe+empty_moov", path}));
    }
    const std::optional<VideoFrames::Summary> indexed = ProxyIndex::summary(path, nullptr);
    QVERIFY2(!indexed, qPrintable(describe(indexed)));
    // The check then asks ffprobe, as it always did.
    const VideoFrames::Summary checked = VideoFrames::summary(path, nullptr);
    // If ffprobe cannot read the damaged file, probedSummary keeps its initial values, and the
    // check has to come to the same.
    const VideoFrames::Summary probed = probedSummary(path);
    QVERIFY2(sameSummary(checked, probed), qPrintable(describe(checked) + " against " + describe(probed)));
}

void ProxyIndexTest::aTinyClipIsCheckedWithoutAToolRun()
{
    // Every ffprobe run is written down: the source is probed once, and its
    // proxy is checked from its own index, with no run of its own.
    RunFolder folder;
    QVERIFY(QFile::copy(m_folder.filePath("sources/iphone.mov"), folder.path("clip.mov")));
    QTemporaryDir tools;
    const QString runs = tools.filePath("runs");
    // The real ffprobe's path is read while the arguments are built, before the override takes
    // effect. The script therefore hands over to the real tool and not to itself.
    FFmpegLocator::overrideToolPathsForTesting(
        QString(),
        writeFakeTool(
            tools.path(), "ffprobe",
            QString("printf '%s\\n' \"$*\" >> '%1'\nexec '%2' \"$@\"").arg(runs, FFmpegLocator::ffprobePath())));
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(RunnerFixtures::runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // The source's path ends in clip.mov and the proxy's in clip_proxy.mp4, so a run on the proxy
    // would add a second line.
    QVERIFY2(lines.size() == 1 && lines.first().endsWith("clip.mov"), lines.join('\n').constData());
    // Counted only after the log has been read, so a tool run made for the counting could not
    // change the result above.
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("clip_proxy.mp4")),
             MediaFixtures::videoFrameCount(folder.path("clip.mov")));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ProxyIndexTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxyindex.moc"
