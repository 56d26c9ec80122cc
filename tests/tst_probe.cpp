/*
 * Probes small clips made with known rates, tags, timecodes and streams, and compares what comes
 * back with what went in. Qt Test runs a _data function first, then its test once for each row. A
 * probe gives either ProbedMetadata or a Failure, so the tests ask std::get_if for the side they
 * expect and stop when it is null. Some tests swap ffprobe for a shell script or a path that does
 * not exist; that override outlives the test function, and cleanup() has to take it back. Date
 * cleaning and the choice of the picture stream are tested on literal input, without any media.
 */
#include "FakeTool.h"
#include "media/FFmpegLocator.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "media/MetadataProbe.h"
#include "media/PictureStream.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using MediaFixtures::SourceRecipe;
using Tags = QList<QPair<QString, QString>>;
// addColumn and QFETCH carry values through Qt's meta-type system, so a column's type has to be
// known to it. The alias is needed too: the comma inside QPair<QString, QString> would split the
// macro's argument in two.
Q_DECLARE_METATYPE(Tags)
Q_DECLARE_METATYPE(QList<QStringList>)
Q_DECLARE_METATYPE(FailureKind)


// Reading the five facts of a source with the real ffprobe, on sources made
// for each case.
class ProbeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name after each test function, and after each row of a
    // data-driven one.
    void cleanup();

    void probeReadsEveryField_data();
    void probeReadsEveryField();
    void timecodeTrackRate_data();
    void timecodeTrackRate();
    void queriesRunInOrderAndOnlyWhenNeeded_data();
    void queriesRunInOrderAndOnlyWhenNeeded();
    void pictureSizeAsDisplayed_data();
    void pictureSizeAsDisplayed();
    void fileDateIsCleanedUp_data();
    void fileDateIsCleanedUp();
    void thePictureIsTheStreamThatMoves_data();
    void thePictureIsTheStreamThatMoves();
    void oddButReadableSources();
    void unreadableSourcesGiveNothingAndTheToolsWords_data();
    void unreadableSourcesGiveNothingAndTheToolsWords();
    void missingProbeTool();
    void aFailedFrameListingIsAFailure();

private:
    // Shared by the tests and kept until the test object goes, so files of earlier rows are still
    // there: probeReadsEveryField and timecodeTrackRate both ask for an a.mov. A test that needs a
    // folder of its own makes a local QTemporaryDir instead.
    QTemporaryDir m_dir;
};

void ProbeTest::cleanup()
{
    // A failed QVERIFY or QCOMPARE returns from the test at once, so a reset at the end of the
    // test would be skipped. Done here it also runs after a failure, and the next row does not
    // probe with a fake tool.
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
}

void ProbeTest::probeReadsEveryField_data()
{
    // The first five columns go into the recipe, the last three are what the probe must make of
    // them. The audio count needs no expected column, as it must come back unchanged.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("audioStreams");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<QString>("expectedTC");
    QTest::addColumn<QString>("expectedRate");
    QTest::addColumn<QString>("expectedDate");

    // The two dates differ in form on purpose: the one with a fraction loses both fraction and Z,
    // the one without keeps its Z. The rows below therefore also show which tag was read.
    const QPair<QString, QString> created{"creation_time", "2023-11-30T08:15:00.123456Z"};
    const QPair<QString, QString> modified{"modification_date", "2024-05-01T14:03:22Z"};

    // MOV and MP4 files keep their timecode in a timecode track only.
    QTest::newRow("mov, timecode track, creation time") << "a.mov" << "25" << 1 << "01:02:03:04" << Tags{created}
                                                        << "01:02:03:04" << "25/1" << "2023-11-30 08:15:00";
    QTest::newRow("mp4, drop-frame timecode track, two audio streams")
        << "b.mp4" << "30000/1001" << 2 << "00:59:59;28" << Tags{} << "00:59:59;28" << "30000/1001" << "unavailable";
    // Both date tags are present here, and the modification date has to win over the creation
    // time.
    QTest::newRow("mov, format timecode, modification date first")
        << "c.mov" << "25" << 0 << "10:00:00:00" << Tags{created, modified} << "10:00:00:00" << "25/1"
        << "2024-05-01 14:03:22Z";
    QTest::newRow("mxf, two audio streams") << "d.mxf" << "25" << 2 << "01:00:00:00" << Tags{} << "01:00:00:00"
                                            << "25/1" << "unavailable";
    // Matroska keeps tag names as they were written; ffprobe matches them ignoring case.
    QTest::newRow("mkv, tags in capitals")
        << "f.mkv" << "25" << 1 << ""
        << Tags{{"TIMECODE", "02:00:00:00"}, {"MODIFICATION_DATE", "2020-01-01T00:00:00Z"}} << "02:00:00:00"
        << "25/1" << "2020-01-01 00:00:00Z";
    // The fallbacks: a source without a timecode counts from 00:00:00:00, and one without dates
    // says "unavailable" rather than leaving the field empty.
    QTest::newRow("no timecode, no audio, no dates") << "e.mp4" << "10" << 0 << "" << Tags{} << "00:00:00:00"
                                                     << "10/1" << "unavailable";
}

void ProbeTest::probeReadsEveryField()
{
    QFETCH(QString, fileName);
    QFETCH(QString, rate);
    QFETCH(int, audioStreams);
    QFETCH(QString, timecode);
    QFETCH(Tags, tags);
    QFETCH(QString, expectedTC);
    QFETCH(QString, expectedRate);
    QFETCH(QString, expectedDate);

    SourceRecipe clip;
    clip.fileName = fileName;
    clip.rate = rate;
    clip.audioStreams = audioStreams;
    clip.timecode = timecode;
    clip.tags = tags;
    const QString path = MediaFixtures::makeSource(m_dir.path(), clip);
    QVERIFY(!path.isEmpty());

    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    // get_if gives null when the probe failed; without this check the lines below would
    // dereference it.
    QVERIFY(meta);
    QCOMPARE(meta->tc, expectedTC);
    QCOMPARE(meta->rate, expectedRate);
    // QCOMPARE wants both sides of one type, hence the cast of the int column to the probe's
    // qint64.
    QCOMPARE(meta->audioCount, qint64(audioStreams));
    // Containers round a length to whole frames or audio packets, so a clip of about one second is
    // allowed to be off by less than 0.1 s: 1.04 passes, 1.2 does not. The message prints the
    // length that was found.
    QVERIFY2(std::abs(meta->duration - 1.0) < 0.1, qPrintable(QString::number(meta->duration)));
    QCOMPARE(meta->fileDate, expectedDate);
}

void ProbeTest::timecodeTrackRate_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mov track at 29.97") << "a.mov" << "30000/1001" << "01:00:00;00" << "30000/1001";
    // As ffprobe prints it: the track's own timescale over its frame duration.
    QTest::newRow("mp4 track at 25") << "b.mp4" << "25" << "10:00:00:00" << "12800/512";
    // Without a timecode track the rate is empty, even though this file does have a timecode. An
    // empty rate therefore does not mean that the timecode is missing.
    QTest::newRow("mxf: a format timecode, no track") << "c.mxf" << "25" << "10:00:00:00" << "";
    QTest::newRow("no timecode") << "d.mov" << "25" << "" << "";
}

void ProbeTest::timecodeTrackRate()
{
    QFETCH(QString, fileName);
    QFETCH(QString, rate);
    QFETCH(QString, timecode);
    QFETCH(QString, expected);
    SourceRecipe clip;
    clip.fileName = fileName;
    clip.rate = rate;
    clip.durationSeconds = 0.2;
    clip.timecode = timecode;
    const QString path = MediaFixtures::makeSource(m_dir.path(), clip);
    QVERIFY(!path.isEmpty());
    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    // Compared as text, so the fraction must arrive unreduced: 12800/512 is 25, but "25/1" would
    // fail here.
    QCOMPARE(meta->timecodeRate, expected);
}

// Each row expects a list holding one argument list, so a second ffprobe run fails the test just
// as a changed argument does. The rows vary the tags and sound streams to show that none of them
// brings on another query.
void ProbeTest::queriesRunInOrderAndOnlyWhenNeeded_data()
{
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<int>("audioStreams");
    QTest::addColumn<QList<QStringList>>("expected");
    // Every fact of the container and its streams, and the frames of a file
    // this small (every packet: keyframes and edit lists are only known from
    // there), come from one query, whichever tags and streams the source has.
    const QStringList query = {"-v", "error", "-show_format", "-show_streams", "-show_entries",
                               "packet=stream_index,pts_time,flags", "-of", "json"};

    QTest::newRow("format timecode and modification date")
        << Tags{{"modification_date", "2024-05-01T14:03:22Z"}} << 0 << QList<QStringList>{query};
    QTest::newRow("timecode track and creation time")
        << Tags{{"creation_time", "2023-11-30T08:15:00Z"}} << 0 << QList<QStringList>{query};
    QTest::newRow("two sound streams") << Tags{} << 2 << QList<QStringList>{query};
}

void ProbeTest::queriesRunInOrderAndOnlyWhenNeeded()
{
    QFETCH(Tags, tags);
    QFETCH(int, audioStreams);
    QFETCH(QList<QStringList>, expected);

    // A new folder for each row: the fake tool appends to its log, and a log left from the row
    // before would add that row's calls to this one's.
    QTemporaryDir dir;
    SourceRecipe clip;
    clip.timecode = "01:00:00:00";
    clip.tags = tags;
    clip.audioStreams = audioStreams;
    const QString path = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!path.isEmpty());

    // Logs every argument list, one argument a line and a blank line after each run.
    const QString log = dir.filePath("calls.log");
    // printf repeats its format for each argument, and the empty one at the end makes the blank
    // line that closes a run. The real ffprobe's path is put into the script before the override
    // is set, or the script would call itself. exec hands over the real tool's output and exit
    // code unchanged.
    const QString logger = writeFakeTool(dir.path(), "ffprobe",
                                         QStringLiteral("printf '%s\\n' \"$@\" '' >> '%1'\nexec '%2' \"$@\"")
                                             .arg(log, FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(QString(), logger);
    QVERIFY(std::holds_alternative<ProbedMetadata>(MetadataProbe::probe(path)));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QStringList> calls;
    // A run is logged as "-v\nerror\n...\njson\n<path>\n\n", so cutting at the double line break
    // gives one piece for each run. The empty piece after the last run is skipped.
    for (const QString& call : QString::fromUtf8(file.readAll()).split("\n\n", Qt::SkipEmptyParts)) {
        QStringList arguments = call.split('\n');
        // The source's path comes last and differs from row to row with the temporary folder. It
        // is checked and taken off here, so that the expected lists can do without it.
        QCOMPARE(arguments.takeLast(), path);
        calls << arguments;
    }
    QCOMPARE(calls, expected);
}

// The frames are stored as 320x180 in every row. A quarter turn either way swaps the sides, a half
// turn leaves them as they are.
void ProbeTest::pictureSizeAsDisplayed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("upright") << "a.mov" << 0 << QSize(320, 180);
    // Phones film upright pictures as turned landscape frames.
    QTest::newRow("a quarter turn") << "b.mov" << 90 << QSize(180, 320);
    QTest::newRow("a quarter turn back") << "c.mp4" << 270 << QSize(180, 320);
    QTest::newRow("upside down") << "d.mp4" << 180 << QSize(320, 180);
}

void ProbeTest::pictureSizeAsDisplayed()
{
    QFETCH(QString, fileName);
    QFETCH(int, rotation);
    QFETCH(QSize, expected);

    SourceRecipe clip;
    clip.fileName = fileName;
    // The sides must differ, or a swap of width and height would go unnoticed.
    clip.size = {320, 180};
    clip.durationSeconds = 0.2;
    clip.rotation = rotation;
    const QString path = MediaFixtures::makeSource(m_dir.path(), clip);
    QVERIFY(!path.isEmpty());
    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    QCOMPARE(QSize(meta->width, meta->height), expected);
    // ffmpeg turns the picture upright before the filters see it.
    const QString picture = m_dir.filePath(fileName + ".png");
    // Cross-checks the probe against ffmpeg itself: one frame is decoded to a PNG, whose size is
    // what filters get to work on. If the two disagreed, anything laid out from the probed size
    // would not fit the picture.
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", picture}));
    // ffprobe prints the two entries on a line each, so a quarter turn has to read "180\n320".
    QCOMPARE(MediaFixtures::probeEntry(picture, "stream=width,height"),
             QString("%1\n%2").arg(expected.width()).arg(expected.height()));
}

// The T between date and time becomes a space in each form. A fraction is dropped together with
// the Z behind it, while a Z or an offset that follows the seconds directly stays. An empty tag
// gives "unavailable".
void ProbeTest::fileDateIsCleanedUp_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fraction and Z") << "2024-05-01T14:03:22.000000Z" << "2024-05-01 14:03:22";
    QTest::newRow("Z without fraction stays") << "2024-05-01T14:03:22Z" << "2024-05-01 14:03:22Z";
    QTest::newRow("offset") << "2024-05-01T14:03:22+0200" << "2024-05-01 14:03:22+0200";
    QTest::newRow("missing") << "" << "unavailable";
}

void ProbeTest::fileDateIsCleanedUp()
{
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(MetadataProbe::cleanFileDate(tag), expected);
}

// Streams as ffprobe lists them, in its JSON.
void ProbeTest::thePictureIsTheStreamThatMoves_data()
{
    QTest::addColumn<QByteArray>("streams");
    // The chosen stream's index, and its place among the video streams; -1 for none.
    QTest::addColumn<int>("index");
    // The place counts video streams only, the way ffmpeg's "v:1" does, while the index counts
    // every stream of the file. The two differ as soon as a stream of another kind, or a gap in
    // the list, comes before the picture.
    QTest::addColumn<int>("place");
    // The stream that should win in most rows: 120 s at 30000/1001, which makes 3596 frames. It
    // has index 1 so that a rival can be put before it.
    const QByteArray picture = R"({"index": 1, "codec_type": "video", "avg_frame_rate": "30000/1001",
        "width": 1920, "height": 1080, "duration": "120.0", "nb_frames": "3596", "disposition": {"default": 0}})";
    const QByteArray sound = R"({"index": 2, "codec_type": "audio", "avg_frame_rate": "0/0", "duration": "120.0"})";
    // The cover is larger, comes first and is marked as the default, and still must lose. It does
    // count as a video stream, so the picture's place is 1.
    QTest::newRow("cover art first, with no rate")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "0/0", "width": 3000,
            "height": 3000, "disposition": {"attached_pic": 1, "default": 1}})") + "," + picture + "," + sound + "]"
        << 1 << 1;
    // One frame at 25/1 lasts 0.04 s. The thumbnail has a proper rate, more lines than the picture
    // and the default flag, so only its length gives it away.
    QTest::newRow("one-frame thumbnail first")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "25/1", "width": 1920,
            "height": 1440, "duration": "0.04", "nb_frames": "1", "disposition": {"default": 1}})") + "," + picture
               + "," + sound + "]"
        << 1 << 1;
    // The preview is one frame longer, 3597 against 3596, or 120.03 s against 120.0 s. Taking
    // simply the longest stream would pick it: lengths this close have to count as equal, and then
    // the larger picture wins.
    QTest::newRow("smaller preview track of the same length first")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "30000/1001", "width": 640,
            "height": 360, "duration": "120.03", "nb_frames": "3597", "disposition": {"default": 1}})") + ","
               + picture + "," + sound + "]"
        << 1 << 1;
    // Neither stream has a duration field, so the lengths of 0.113 s and 6.074 s must be read from
    // the DURATION tags. Without them the larger still would win on size.
    QTest::newRow("a still in mkv: a rate, its length only in a tag")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "25/1", "width": 2000,
            "height": 2000, "tags": {"DURATION": "00:00:00.113000000"}},
            {"index": 1, "codec_type": "video", "avg_frame_rate": "30/1", "width": 160, "height": 90,
            "tags": {"DURATION": "00:00:06.074000000"}})") + "]"
        << 1 << 1;
    QTest::newRow("a longer stream beats a larger short one")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "25/1", "width": 3840,
            "height": 2160, "duration": "10.0"})") + "," + picture + "]"
        << 1 << 1;
    QTest::newRow("the default among equals")
        << "[" + QByteArray(R"({"index": 0, "codec_type": "video", "avg_frame_rate": "25/1", "width": 1920,
            "height": 1080, "duration": "120.0", "disposition": {"default": 0}},
            {"index": 1, "codec_type": "video", "avg_frame_rate": "25/1", "width": 1920,
            "height": 1080, "duration": "120.0", "disposition": {"default": 1}})") + "]"
        << 1 << 1;
    // Nothing but the order tells these apart. The list starts at index 1, so the expected index
    // is 1 and the place 0.
    QTest::newRow("the first among equals")
        << "[" + picture + R"(, {"index": 3, "codec_type": "video", "avg_frame_rate": "30000/1001",
            "width": 1920, "height": 1080, "duration": "120.0", "nb_frames": "3596"}])"
        << 1 << 0;
    // A missing rate alone does not rule a stream out: with no rival it is the picture, unlike the
    // attached cover in the next row.
    QTest::newRow("a single still is the picture")
        << QByteArray(R"([{"index": 0, "codec_type": "video", "avg_frame_rate": "0/0", "width": 640,
            "height": 480}])")
        << 0 << 0;
    QTest::newRow("cover art alone is no picture")
        << QByteArray(R"([{"index": 0, "codec_type": "audio"}, {"index": 1, "codec_type": "video",
            "avg_frame_rate": "0/0", "disposition": {"attached_pic": 1}}])")
        << -1 << -1;
}

void ProbeTest::thePictureIsTheStreamThatMoves()
{
    QFETCH(QByteArray, streams);
    QFETCH(int, index);
    QFETCH(int, place);
    QJsonParseError error;
    const QJsonArray list = QJsonDocument::fromJson(streams, &error).array();
    // Broken JSON would parse to an empty list, and an empty list has no picture either. Without
    // this check a typo in a row that expects none would pass as a success.
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject chosen = PictureStream::choose(list);
    if (index < 0) {
        QVERIFY(chosen.isEmpty());
        return;
    }
    QCOMPARE(chosen.value("index").toInt(), index);
    QCOMPARE(PictureStream::placeAmongVideo(list, chosen), qint64(place));
}

void ProbeTest::oddButReadableSources()
{
    // One frame in NUT leaves ffprobe without an average frame rate.
    SourceRecipe still;
    still.fileName = "still.mov";
    still.durationSeconds = 0.1;
    still.container = "nut";
    const QString stillPath = MediaFixtures::makeSource(m_dir.path(), still);
    QVERIFY(!stillPath.isEmpty());
    const MetadataProbe::Result stillResult = MetadataProbe::probe(stillPath);
    const ProbedMetadata* stillMeta = std::get_if<ProbedMetadata>(&stillResult);
    QVERIFY(stillMeta);
    // The rate is passed on as ffprobe gives it, so whoever divides by its second half has to
    // expect a zero.
    QCOMPARE(stillMeta->rate, "0/0");

    // A bare H.264 stream has no container duration: ffprobe answers N/A.
    SourceRecipe bare;
    bare.fileName = "bare.mov";
    bare.container = "h264";
    const QString barePath = MediaFixtures::makeSource(m_dir.path(), bare);
    QVERIFY(!barePath.isEmpty());
    const MetadataProbe::Result bareResult = MetadataProbe::probe(barePath);
    const ProbedMetadata* bareMeta = std::get_if<ProbedMetadata>(&bareResult);
    QVERIFY(bareMeta);
    // Zero stands for an unknown length. The comparison is exact in effect, as QCOMPARE's
    // tolerance for doubles is relative and shrinks to nothing at 0.0.
    QCOMPARE(bareMeta->duration, 0.0);
    QCOMPARE(bareMeta->tc, "00:00:00:00");
}

void ProbeTest::unreadableSourcesGiveNothingAndTheToolsWords_data()
{
    // Names how the test makes its file: "text", "empty" and "folder" are made by hand, while
    // "truncated" and "audio" start from a generated clip.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedDetail");
    // The reason names the cause in plain words; ffprobe says the same of
    // all but the last two ("moov atom not found", "Invalid data found").
    QTest::addColumn<QString>("expectedReason");
    QTest::addColumn<FailureKind>("expectedKind");
    const QString unreadable = "could not read metadata";
    QTest::newRow("not media") << "text" << "Invalid data found when processing input"
                               << unreadable + ": not a video file" << FailureKind::notAVideo;
    // ffprobe's words are the same as for the text file above, yet reason and kind differ. The
    // words alone therefore cannot decide the cause; the file's size has to be taken into account.
    QTest::newRow("zero bytes") << "empty" << "Invalid data found when processing input"
                                << unreadable + ": the file is empty" << FailureKind::sourceIncomplete;
    QTest::newRow("truncated")
        << "truncated" << "moov atom not found"
        << unreadable + ": not a complete video file (its index is missing; the copy may be unfinished)"
        << FailureKind::sourceIncomplete;
    // A reason without a cause behind it: for a failure that fits none of the known cases only the
    // general words are given, and the detail carries the rest.
    QTest::newRow("folder named like a video") << "folder" << "Is a directory" << unreadable
                                               << FailureKind::sourceUnreadable;
    QTest::newRow("audio only") << "audio" << "ffprobe could not find a valid video stream in this file."
                                << unreadable + ": no video in the file" << FailureKind::notAVideo;
}

void ProbeTest::unreadableSourcesGiveNothingAndTheToolsWords()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedDetail);
    QFETCH(QString, expectedReason);
    QFETCH(FailureKind, expectedKind);

    QTemporaryDir dir;
    // Has to be the name that a default SourceRecipe gives its file, as the generated kinds are
    // written by makeSource and then probed under this path. The comparison with makeSource's
    // result below holds the two together.
    const QString path = dir.filePath("clip.mov");
    if (kind == "text" || kind == "empty") {
        QFile file(path);
        // Opening for writing already creates the file, so the "empty" kind needs nothing more.
        // The QFile closes at the end of this block, which flushes the text before the probe reads
        // it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text")
            file.write("These are notes, not a video.\n");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        SourceRecipe clip;
        clip.hasVideo = kind != "audio";
        // Gives the "audio" kind the one stream it has once the video is left out.
        clip.audioStreams = 1;
        QCOMPARE(MediaFixtures::makeSource(dir.path(), clip), path);
        // ffmpeg writes a MOV's index at its end, which a cut-off file lacks.
        if (kind == "truncated")
            QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
    }

    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const Failure* failure = std::get_if<Failure>(&probeResult);
    QVERIFY(failure);
    QCOMPARE(failure->reason, expectedReason);
    QCOMPARE(failure->kind, expectedKind);
    // Only a part is looked for, since ffprobe puts the file's path, different on each run, around
    // its message.
    QVERIFY2(failure->detail.contains(expectedDetail), qPrintable(failure->detail));
    // Tool output ends in a line break; the detail must come without it, as it is meant to be
    // shown.
    QCOMPARE(failure->detail, failure->detail.trimmed());
}

// Without its frames a source's proxy could be checked against nothing: a
// listing that fails (a read error half-way through a network file) fails
// the probe rather than giving a source of no known frames.
void ProbeTest::aFailedFrameListingIsAFailure()
{
    SourceRecipe clip;
    const QString path = MediaFixtures::makeSource(m_dir.path(), clip);
    QVERIFY(!path.isEmpty());
    // For the packet query the script first runs the real ffprobe, so a full and valid listing
    // arrives, and only then reports an error and exits with 1. A probe that trusted the output
    // and ignored the exit code would succeed here. Any other query goes straight to the real
    // tool.
    const QString failing = writeFakeTool(
        m_dir.path(), "ffprobe",
        QStringLiteral("case \"$*\" in *packet=*) '%1' \"$@\"; echo 'Input/output error' >&2; exit 1;; esac\n"
                       "exec '%1' \"$@\"")
            .arg(FFmpegLocator::ffprobePath()));
    FFmpegLocator::overrideToolPathsForTesting(QString(), failing);

    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const Failure* failure = std::get_if<Failure>(&probeResult);
    QVERIFY(failure);
    QCOMPARE(failure->reason, "could not read metadata");
    QCOMPARE(failure->kind, FailureKind::sourceUnreadable);
    // The detail joins the step that failed with what the tool wrote to its error output.
    QVERIFY2(failure->detail.contains("could not be listed: Input/output error"), qPrintable(failure->detail));
}

// The source itself is good, so the failure can only come from the tool. Its kind must say so, or
// the user would go looking for a fault in the file.
void ProbeTest::missingProbeTool()
{
    SourceRecipe clip;
    const QString path = MediaFixtures::makeSource(m_dir.path(), clip);
    QVERIFY(!path.isEmpty());
    FFmpegLocator::overrideToolPathsForTesting(QString(), m_dir.filePath("no-such-ffprobe"));

    const MetadataProbe::Result probeResult = MetadataProbe::probe(path);
    const Failure* failure = std::get_if<Failure>(&probeResult);
    QVERIFY(failure);
    QCOMPARE(failure->reason, "could not read metadata: ffprobe could not be started");
    QCOMPARE(failure->kind, FailureKind::toolMissing);
    const QString cannotStart = "Cannot start " + m_dir.filePath("no-such-ffprobe") + ": No such file or directory";
    QCOMPARE(failure->detail, cannotStart);
    // The engine's entries say the same: nothing, and then why.
    const QUrl source = QUrl::fromLocalFile(path);
    // Asked while the override still holds, so the engine meets the same missing tool. Its probe
    // says only that there is no result; the cause has to be fetched with a second call for the
    // same source.
    QVERIFY(!BurnInEngine::probe(source));
    QCOMPARE(BurnInEngine::probeFailureDetail(source), cannotStart);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ProbeTest test;
    // The result is zero only when no test failed, and as the exit code it tells the test runner
    // how the run went.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_probe.moc"
