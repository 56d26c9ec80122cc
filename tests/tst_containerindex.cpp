#include "CameraSources.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "StuckStorage.h"
#include "TestEnvironment.h"

#include "media/ContainerIndex.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/PacketListing.h"
#include "media/VideoFrames.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using MediaFixtures::runTool;

namespace {

QStringList quiet(const QStringList& arguments)
{
    return QStringList{"-v", "error", "-y"} + arguments;
}

// The sources: CameraSources' kinds, and a few of this test's own.
bool makeSource(const QString& kind, const QString& path)
{
    const QString folder = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    MediaFixtures::SourceRecipe recipe;
    recipe.fileName = name;
    recipe.durationSeconds = 4.0;
    recipe.rate = "30000/1001";
    if (kind == "29.97 with sound and B-frames") {
        recipe.audioStreams = 1;
        return !MediaFixtures::makeSource(folder, recipe).isEmpty();
    }
    if (kind == "23.976, keyframes every 50") {
        recipe.rate = "24000/1001";
        recipe.keyframeInterval = 50;
        return !MediaFixtures::makeSource(folder, recipe).isEmpty();
    }
    if (kind == "portrait 29.97 with a timecode track") {
        recipe.size = {90, 160};
        recipe.audioStreams = 1;
        recipe.timecode = "01:00:00:00";
        return !MediaFixtures::makeSource(folder, recipe).isEmpty();
    }
    if (kind == "picture 0.4 s after the sound")
        return CameraSources::makeFlashAndBeep(path, -0.4, 0.0, "aac");
    if (kind == "sound 0.3 s after the picture, both from 10 s")
        return CameraSources::makeFlashAndBeep(path, 0.3, 10.0, "aac");
    return CameraSources::make(kind, path);
}

// The picture stream's header, as the probe hands it to the frame reader.
VideoFrames::Header headerOf(const QString& path)
{
    const MetadataProbe::Result probed = MetadataProbe::probe(path);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    if (!meta)
        return {};
    const QString picture = "v:" + QString::number(meta->videoStream);
    const QStringList rates = MediaFixtures::probeEntry(path, "stream=r_frame_rate,avg_frame_rate", picture).split('\n');
    const QStringList timing = MediaFixtures::probeEntry(path, "stream=start_time,duration", picture).split('\n');
    return {meta->videoStream,
            meta->rate,
            rates.size() == 2 && rates[0] == rates[1],
            meta->containerStart,
            MediaFixtures::probeEntry(path, "stream=nb_frames", picture).toLongLong(),
            timing.size() == 2 ? timing[0].toDouble() + timing[1].toDouble() : 0.0,
            MediaFixtures::probeEntry(path, "stream=id", picture)};
}

// The frames from a listing of every packet, as the planner read them before
// it read the index.
std::optional<VideoFrames::Frames> listedFrames(const QString& path, const VideoFrames::Header& header)
{
    std::variant<QList<PacketListing::Packet>, Failure> listed =
        PacketListing::list(path, header.videoStream, QString(), nullptr);
    if (!std::holds_alternative<QList<PacketListing::Packet>>(listed))
        return std::nullopt;
    return VideoFrames::fromPackets(std::get<QList<PacketListing::Packet>>(listed), header);
}

// ffprobe, noting in listings each time it is asked for the packets of a stream.
void overrideProbe(const QString& folder, const QString& listings)
{
    const QString body = QString("case \"$*\" in *packet=pts_time*) echo listed >> '%1';; esac\nexec '%2' \"$@\"\n")
                             .arg(listings, FFmpegLocator::ffprobePath());
    FFmpegLocator::overrideToolPathsForTesting(FFmpegLocator::ffmpegPath(), writeFakeTool(folder, "ffprobe", body));
}

// Where the first box of the type starts in bytes (its size field), -1 when none does.
qsizetype boxAt(const QByteArray& bytes, const char* type, qsizetype from = 0)
{
    const qsizetype letters = bytes.indexOf(type, from);
    return letters < 4 ? -1 : letters - 4;
}

void putU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

} // namespace

// The planner takes the frames of a MOV or MP4 file from its sample tables,
// read from the movie box alone, and gets from them exactly the frames a
// listing of every packet gives: their count after the edit list, the first
// one's start, every start of a variable rate, every keyframe. The sources
// are those whose tables are easy to misread: variable rates on 1/600 and
// 1/90000 timescales with B-frames, 1001 rates, an open GOP, an edit list
// that drops frames, pictures that start after or before their sound, other
// video and sound tracks before the picture, a timecode track, a picture
// with no keyframe table, a movie box before or after the media. What the
// tables cannot vouch for is listed as before.
class ContainerIndexTest : public QObject {
    Q_OBJECT

private slots:
    void givesTheFramesOfEveryPacket_data();
    void givesTheFramesOfEveryPacket();
    void probesALargeSourceFromItsIndex();
    void fallsBackOnAMovieBoxItCannotTrust_data();
    void fallsBackOnAMovieBoxItCannotTrust();
    void walksAwayFromStorageThatDoesNotAnswer();
};

void ContainerIndexTest::givesTheFramesOfEveryPacket_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    // ffmpeg's options to copy the made file (the word made) into another
    // layout without re-encoding; empty to keep it.
    QTest::addColumn<QStringList>("copiedWith");
    // Whether its frames come from its index rather than a listing.
    QTest::addColumn<bool>("fromIndex");

    const QStringList faststart{"-i", "made", "-map", "0", "-c", "copy", "-movflags", "+faststart"};
    QTest::newRow("iphone, 1/600") << "iphone clip with sound, 1/600" << "phone.mov" << QStringList() << true;
    QTest::newRow("iphone, 1/600, movie box first") << "iphone clip with sound, 1/600" << "phone.mov" << faststart
                                                    << true;
    QTest::newRow("android, dropped frames, 1/90000")
        << "android clip with sound, dropped frames, 1/90000" << "android.mp4" << QStringList() << true;
    QTest::newRow("hevc phone, 1/600") << "hevc phone clip with sound, 1/600" << "hevc.mov" << QStringList() << true;
    QTest::newRow("29.97 with sound") << "29.97 with sound and B-frames" << "ntsc.mov" << QStringList() << true;
    QTest::newRow("29.97, sound track first")
        << "29.97 with sound and B-frames" << "ntsc.mov" << QStringList{"-i", "made", "-map", "0:a", "-map", "0:v", "-c", "copy"}
        << true;
    QTest::newRow("23.976, movie box first") << "23.976, keyframes every 50" << "film.mp4" << faststart << true;
    QTest::newRow("open GOP") << "h264 open GOP, keyframe one after a boundary" << "open.mov" << QStringList()
                              << true;
    QTest::newRow("edit list that drops frames, starting between frames")
        << "vfr with an edit list" << "cut.mp4" << QStringList() << true;
    QTest::newRow("29.97, edit list that drops frames, starting between frames")
        << "29.97 with sound and B-frames" << "ntsc.mov" << QStringList{"-ss", "0.51", "-i", "made", "-c", "copy"}
        << true;
    QTest::newRow("29.97, edit list that drops frames, starting on a frame")
        << "29.97 with sound and B-frames" << "ntsc.mov" << QStringList{"-ss", "0.5005", "-i", "made", "-c", "copy"}
        << true;
    QTest::newRow("picture after its sound") << "picture 0.4 s after the sound" << "late.mov" << QStringList()
                                             << true;
    QTest::newRow("sound after the picture, from 10 s")
        << "sound 0.3 s after the picture, both from 10 s" << "offset.mp4" << QStringList() << true;
    QTest::newRow("preview track first") << "small preview track before the picture" << "preview.mov"
                                         << QStringList() << true;
    QTest::newRow("thumbnail track first") << "one-frame thumbnail before the picture" << "thumb.mov"
                                           << QStringList() << true;
    QTest::newRow("portrait with a timecode track")
        << "portrait 29.97 with a timecode track" << "portrait.mov" << QStringList() << true;
    QTest::newRow("turned phone file") << "vfr phone file, turned" << "turned.mp4" << QStringList() << true;
    QTest::newRow("intra refresh") << "h264 intra refresh" << "refresh.mov" << QStringList() << true;
    QTest::newRow("hevc open GOP, 23.976") << "hevc x265 defaults, 23.976" << "hevc.mov" << QStringList() << true;
    QTest::newRow("mpeg-2 long GOP in MOV") << "mpeg-2 long GOP in MOV" << "m2v.mov" << QStringList() << true;
    QTest::newRow("closed GOP 59.94") << "closed GOP 59.94" << "closed.mov" << QStringList() << true;
    QTest::newRow("every frame a keyframe, no stss") << "intra 29.97" << "intra.mov" << QStringList() << true;
    QTest::newRow("fragmented") << "29.97 with sound and B-frames" << "frag.mp4"
                                << QStringList{"-i", "made", "-map", "0", "-c", "copy", "-movflags", "frag_keyframe+empty_moov"}
                                << false;
    QTest::newRow("mxf") << "mpeg-2 long GOP in MXF" << "m2v.mxf" << QStringList() << false;
}

void ContainerIndexTest::givesTheFramesOfEveryPacket()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QStringList, copiedWith);
    QFETCH(bool, fromIndex);
    QTemporaryDir dir;
    QString path = dir.filePath(fileName);
    QVERIFY(makeSource(kind, path));
    if (!copiedWith.isEmpty()) {
        const QString made = path;
        path = dir.filePath("copy_" + fileName);
        copiedWith.replace(copiedWith.indexOf("made"), made);
        QVERIFY(runTool("ffmpeg", quiet(copiedWith + QStringList{path})));
    }
    const VideoFrames::Header header = headerOf(path);
    QVERIFY(!header.rateText.isEmpty());
    const std::optional<VideoFrames::Frames> listed = listedFrames(path, header);
    QVERIFY(listed);

    const QString listings = dir.filePath("listings");
    overrideProbe(dir.path(), listings);
    const VideoFrames::Result result = VideoFrames::read(path, header, nullptr);
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    const VideoFrames::Frames* frames = std::get_if<VideoFrames::Frames>(&result);
    QVERIFY(frames);

    QCOMPARE(QFile::exists(listings), !fromIndex);
    QCOMPARE(frames->count, listed->count);
    QCOMPARE(frames->start, listed->start);
    QCOMPARE(frames->containerStart, listed->containerStart);
    QCOMPARE(frames->times, listed->times);
    QCOMPARE(frames->keyFrames, listed->keyFrames);
}

// A source too large for its packets to come with the probe's first query:
// its frames come from its index, past a large box before its movie box.
void ContainerIndexTest::probesALargeSourceFromItsIndex()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("phone.mov");
    QVERIFY(makeSource("iphone clip with sound, 1/600", path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype movieAt = boxAt(bytes, "moov");
    QVERIFY(movieAt > 0);
    constexpr qsizetype padding = qsizetype(40) << 20;
    QByteArray free(8, '\0');
    putU32(free, 0, quint32(padding));
    free.replace(4, 4, "free");
    free.resize(padding, '\0');
    bytes.insert(movieAt, free);
    QVERIFY(file.resize(0) && file.write(bytes) == bytes.size());
    file.close();
    const VideoFrames::Header header = headerOf(path);
    const std::optional<VideoFrames::Frames> listed = listedFrames(path, header);
    QVERIFY(listed);

    const QString listings = dir.filePath("listings");
    overrideProbe(dir.path(), listings);
    const MetadataProbe::Result probed = MetadataProbe::probe(path, nullptr, 2.0, 2);
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    QVERIFY(meta);

    QVERIFY(!QFile::exists(listings));
    QCOMPARE(meta->frameCount, listed->count);
    QCOMPARE(meta->videoStart, listed->start);
    QCOMPARE(meta->frameTimes, listed->times);
    QCOMPARE(meta->keyFrames, listed->keyFrames);
}

void ContainerIndexTest::fallsBackOnAMovieBoxItCannotTrust_data()
{
    // A change to the file's bytes: a box and how far into it, and the
    // 32-bit value written there; a negative place cuts the file there.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("value");

    QTest::newRow("movie box larger than the file") << "moov" << 0 << 0x7fffffffu;
    QTest::newRow("track larger than the movie box") << "trak" << 0 << 0x00ffffffu;
    QTest::newRow("a sample more than the header counts") << "stsz" << 16 << 0u;
    QTest::newRow("durations of more entries than there are") << "stts" << 12 << 0xffffffffu;
    QTest::newRow("chunks that hold fewer samples") << "stsc" << 20 << 1u;
    QTest::newRow("an edit list of two spans of media") << "elst" << 12 << 2u;
    QTest::newRow("a chunk beyond the end of the file") << "stco" << 16 << 0x7fffffffu;
    QTest::newRow("movie box cut short") << "moov" << -1 << 0u;
}

void ContainerIndexTest::fallsBackOnAMovieBoxItCannotTrust()
{
    QFETCH(QString, box);
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("phone.mov");
    QVERIFY(makeSource("iphone clip with sound, 1/600", path));
    const VideoFrames::Header header = headerOf(path);
    QVERIFY(ContainerIndex::packets(path, header, nullptr));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = boxAt(bytes, box.toLatin1().constData());
    QVERIFY(at > 0);
    if (offset < 0) {
        bytes.truncate(at + (bytes.size() - at) / 2);
    } else if (box == "stsz") {
        // One sample more: the table still holds the sizes of all but the last.
        const qsizetype countAt = at + offset;
        putU32(bytes, countAt, quint32(header.declaredPackets + 1));
    } else {
        putU32(bytes, at + offset, value);
    }
    QVERIFY(file.resize(0) && file.write(bytes) == bytes.size());
    file.close();

    QVERIFY(!ContainerIndex::packets(path, header, nullptr));
}

// The movie box is read by a helper process: storage that stops answering
// it holds the helper, not the planner, which lists the packets instead.
void ContainerIndexTest::walksAwayFromStorageThatDoesNotAnswer()
{
    qputenv("FRAMELOOM_STORAGE_WAIT_SECONDS", "1");
    const auto restoreWait = qScopeGuard([] { qunsetenv("FRAMELOOM_STORAGE_WAIT_SECONDS"); });
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mov");
    QVERIFY(makeSource("iphone clip with sound, 1/600", clip));
    const VideoFrames::Header header = headerOf(clip);
    const std::optional<VideoFrames::Frames> listed = listedFrames(clip, header);
    QVERIFY(listed);
    StuckStorage storage(clip, StuckStorage::ClipStall::programReads);
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));

    std::atomic<bool> done = false;
    VideoFrames::Result result;
    std::thread reader([&] {
        result = VideoFrames::read(storage.clipFile(), header, nullptr);
        done = true;
    });
    // A read held for good is let go only when the storage goes.
    const auto joinReader = qScopeGuard([&] {
        if (!done)
            storage.release();
        reader.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

    QVERIFY(storage.heldClip());
    const VideoFrames::Frames* frames = std::get_if<VideoFrames::Frames>(&result);
    QVERIFY(frames);
    QCOMPARE(frames->count, listed->count);
    QCOMPARE(frames->times, listed->times);
    QCOMPARE(frames->keyFrames, listed->keyFrames);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ContainerIndexTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_containerindex.moc"
