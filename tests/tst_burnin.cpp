/*
 * Draws the overlay onto small generated pictures and checks what ended up in the pixels. Most
 * cases make a source clip, probe it, encode a proxy through PlanRunner and then look at single
 * frames; others run the filter graph on one black picture without an encode. Where to look comes
 * from the layout code itself: blockFor places the lines for a frame size, and the resulting boxes
 * limit what is read or compared. Counters are checked as text returned by TextReading, names and
 * positions also as grey pixels against a reference drawn by ffmpeg's drawtext. The test class has
 * no fields, so the cases share only the constants and helpers below, and each case that writes
 * files does so in a temporary directory of its own.
 */
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"
#include "TextReading.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/FFmpegLocator.h"
#include "media/FilterGraph.h"
#include "media/GlyphMetrics.h"
#include "media/MetadataProbe.h"
#include "media/NameLine.h"
#include "media/OverlayFontMetrics.h"
#include "media/OverlayLayout.h"
#include "media/ProxyFrame.h"
#include "media/TimecodeText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Lets both types travel through QVariant, which the columns of the data tables below rely on.
Q_DECLARE_METATYPE(FrameRate)
Q_DECLARE_METATYPE(QualityPreset)

namespace {

const QString startTimecode = QStringLiteral("10:23:45:18");
// What a counter can contain; passed to the text reader with each counter box. The elapsed counter
// also needs a full stop, which its callers add.
const QString digits = QStringLiteral("0123456789:");
// Built from digits when the program starts, so it has to stay below it: constants in one file are
// initialised from top to bottom. The semicolon is the separator of drop-frame timecode.
const QString timecodeCharacters = digits + ";";
// The size the tiny preset gives a 16:9 source, so a clip made at this size is neither scaled nor
// cropped to another shape.
const QSize smallFrame(480, 270);

// The two counter arguments are there for their shape, which decides how much room each counter
// gets; the digits in them need not be those on the frame being read. The date gets its label
// here, so callers pass the bare value.
OverlayBlock blockFor(const QSize& frame, QualityPreset preset, const QString& srcTC, const QString& elapsedTC,
                      const QString& date)
{
    return OverlayLayout::place(frame, presetFacts(preset).overlay, srcTC, elapsedTC, "FILE DATE  " + date);
}

// The name is right-aligned, so its left edge follows from its width: with block.right at 469 and
// a name 100 pixels wide, the box is worked out from x = 369.
QRect nameBox(const OverlayBlock& block, const FittedName& name)
{
    return OverlayLayout::backing(block.right - name.width, name.width, block.name.baseline, name.size,
                                  block.name.borderWidth, true);
}

// Expects exactly two lines, width and then height. Any other output, such as none at all, becomes
// an invalid QSize, which fails the caller's comparison.
QSize videoSize(const QString& path)
{
    const QStringList size = MediaFixtures::probeEntry(path, "stream=width,height", "v:0").split('\n');
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

// The proxy of a source made for the case, encoded by the engine.
QString encodedProxy(const QString& dir, const MediaFixtures::SourceRecipe& clip, QualityPreset preset,
                     std::optional<ProbedMetadata>* meta = nullptr)
{
    // Making the source, probing it and encoding it can each fail, and all three failures come
    // back as an empty string, so callers check for that before they use the path or meta.
    const QString source = MediaFixtures::makeSource(dir, clip);
    if (source.isEmpty())
        return QString();
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* probed = std::get_if<ProbedMetadata>(&probeResult);
    if (!probed)
        return QString();
    // Filled in before the encode, so it holds the probed values even when the encode then fails.
    if (meta)
        *meta = *probed;
    const QString proxy = dir + "/" + clip.fileName + "_proxy.mp4";
    const PlanRunner::Outcome result = PlanRunner::encode(source, *probed, preset, true, proxy);
    // The caller sees only an empty path, so the reason for the failure is printed here.
    if (!result.success)
        std::fprintf(stderr, "%s\n", qPrintable(result.tail));
    return result.success ? proxy : QString();
}

// One frame of a black picture of this size through the graph, in grey.
QByteArray rendered(const QString& graph, const QSize& size)
{
    QByteArray frame;
    const QString picture = QString("color=c=black:s=%1x%2").arg(size.width()).arg(size.height());
    // The output label is added here, so graph must end without one. The frame comes back as raw
    // grey, one byte a pixel, width * height bytes in all. The tool's result isn't checked:
    // callers compare the size of the array instead.
    MediaFixtures::runTool("ffmpeg",
                           {"-v", "error", "-f", "lavfi", "-i", picture, "-filter_complex", graph + "[v]", "-map",
                            "[v]", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                           &frame);
    return frame;
}

// Cuts out whole rows: only the box's top and height count, not its left edge or width. For a box
// at y = 20, 16 pixels high, in a frame 480 wide, that is 7680 bytes from offset 9600. A frame
// that is too short gives a shorter result, which a size check can catch.
QByteArray rows(const QByteArray& frame, int width, const QRect& box)
{
    return frame.mid(qsizetype(box.y()) * width, qsizetype(box.height()) * width);
}

// The bounds of the bright pixels in region.
QRect ink(const QByteArray& frame, int width, const QRect& region)
{
    // Starts as a null rectangle, which a union ignores, so the first bright pixel sets the
    // bounds. It stays null if there is none.
    QRect bounds;
    // QRect's bottom and right are the last row and column inside it, hence <=. The region must
    // lie within the frame, as the index below isn't checked.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            // A plain char may be signed: white, 255, would then be -1 and count as dark.
            if (quint8(frame[qsizetype(y) * width + x]) > 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QString describe(const QRect& rect)
{
    return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Writing an empty text counts as success; only a file that can't be opened or written returns
// false.
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// drawtext straight from a text file, where no escaping or reordering is involved.
QString drawnFromFile(const QString& font, const QString& file, int left, int baseline, int size, int border)
{
    // drawtext's y is the top of the text, and ascent is how far the drawn glyphs rise above the
    // baseline. Subtracting it puts runs of different fonts and heights on one baseline. Without
    // expansion, a percent sign in a name is drawn as it is.
    return QString("drawtext=fontfile=%1:textfile=%2:expansion=none:text_shaping=0:x=%3:y=%4-ascent:fontsize=%5"
                   ":fontcolor=white:borderw=%6:bordercolor=black")
        .arg(font, file)
        .arg(left)
        .arg(baseline)
        .arg(size)
        .arg(border);
}

// The name line as the given fonts draw its stretches, on a black frame.
QByteArray referenceNameLine(const QString& dir, const QSize& frame, const OverlayBlock& block,
                             const QList<NameRun>& runs, int size)
{
    // Also numbers the text files: the first run goes to run0.txt, the next to run1.txt. A second
    // call with the same directory overwrites them, which is fine because the frame is rendered
    // before the call returns.
    QStringList drawn;
    for (const NameRun& run : runs) {
        const QString file = QString("%1/run%2.txt").arg(dir).arg(drawn.size());
        // The empty array fails the size check that callers make before they compare pixels.
        if (!writeText(file, run.text))
            return QByteArray();
        drawn << drawnFromFile(run.fontPath, file, run.left, block.name.baseline, size, block.name.borderWidth);
    }
    return rendered("[0:v:0]" + drawn.join(','), frame);
}

// One black frame that starts at time (seconds as an exact fraction, such as
// 1001/30000) through the graph, written as an image. The filters see the
// time as it is: ffmpeg would otherwise count it from the input's start.
bool renderAt(const QString& graph, const QSize& size, const QString& time, const QString& image)
{
    // The denominator becomes the time base and the numerator the timestamp: 1001/30000 gives
    // settb=1/30000 and setpts=1001, so no rounding to decimals comes in between. The slash is
    // required, even for whole seconds, as in 3602/1.
    const QStringList fraction = time.split('/');
    const QString picture = QString("color=c=black:s=%1x%2:d=1,settb=1/%3,setpts=%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(fraction.value(1), fraction.value(0));
    // Unlike in rendered, the graph must bring its own [v] label.
    return MediaFixtures::runTool("ffmpeg", {"-v", "error", "-y", "-copyts", "-f", "lavfi", "-i", picture,
                                             "-filter_complex", graph, "-map", "[v]", "-frames:v", "1", image});
}

// As phones record: frames at fps of which one in 53 is left out, each off
// its place by up to jitter frames, on a 1/90000 timescale, with B-frames and
// sound. The start timecode is a tag; there is no timecode track. Black: at
// 240 frames a second the proxy's bit rate leaves each frame of a busy
// picture too little for legible text.
bool makeDroppingSource(const QString& path, int fps, int frames, double jitter, const QString& timecode)
{
    const QString picture =
        QString("color=c=black:s=%1x%2:r=%3").arg(smallFrame.width()).arg(smallFrame.height()).arg(fps);
    // The floor term skips a place after each 52 frames: frame 51 is at place 51, frame 52 at
    // place 53. Frame 292 therefore stands at place 297. The sine adds the jitter, which is zero
    // for frame 0, so the clip's first time stays put.
    const QString times = QString("settb=1/90000,setpts='(N+floor(N/52)+%1*sin(N*1.7))/%2/TB'").arg(jitter).arg(fps);
    // Passthrough keeps ffmpeg from filling the gaps with repeated frames, and the encoder's fine
    // time base keeps the jitter from being rounded away to whole frames. Without either, the clip
    // would no longer have a variable rate.
    return MediaFixtures::runTool(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000:duration=" + QString::number(double(frames) / fps), "-vf",
                   times, "-frames:v", QString::number(frames), "-fps_mode", "passthrough", "-enc_time_base",
                   "1/90000", "-video_track_timescale", "90000", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2",
                   "-g", QString::number(fps), "-c:a", "aac", "-movflags", "use_metadata_tags", "-metadata",
                   "timecode=" + timecode, "-write_tmcd", "0", path});
}

// A non-drop timecode of a frame count since midnight.
QString nonDropTimecode(qint64 count, qint64 fps)
{
    // Above 100 frames a second the frame field reaches three digits: at 240 it runs from 000 to
    // 239. At exactly 100 the highest is 99, which still fits two.
    const int frameDigits = fps > 100 ? 3 : 2;
    // Hours wrap at 24, so a count past midnight starts again from 00. The values must stay 64-bit
    // to match the %lld formats; only the width taken by the asterisk is an int. At 30, a count of
    // 1080297 gives 10:00:09:27.
    return QString::asprintf("%02lld:%02lld:%02lld:%0*lld", count / (fps * 3600) % 24, count / (fps * 60) % 60,
                             count / fps % 60, frameDigits, count % fps);
}

} // namespace

// The burned-in text as a viewer sees it on real proxies: read back with
// tesseract, and compared with the same text drawn directly by its fonts.
class BurnInTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions. A slot whose name ends in _data isn't a
    // test: it fills the table for the slot of the same name, which then runs once for each row.
    void countersAndNameReadBack_data();
    void countersAndNameReadBack();
    void namesInOtherScriptsShowTheirLetters_data();
    void namesInOtherScriptsShowTheirLetters();
    void controlCharactersStayOnTheNameLine();
    void landscapeKeepsItsFormerPositions_data();
    void landscapeKeepsItsFormerPositions();
    void clipElapsedIsEachFramesTime();
    void sourceTimecodeIsEachFramesTime_data();
    void sourceTimecodeIsEachFramesTime();
    void variableRateTimecodeKeepsToTheClock_data();
    void variableRateTimecodeKeepsToTheClock();
    void sourceTimecodeReadBack_data();
    void sourceTimecodeReadBack();
};

void BurnInTest::countersAndNameReadBack_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("proxy");

    const QSize landscape(1920, 1080);
    const QSize portrait(1080, 1920);
    const QSize square(1080, 1080);
    // The expected heights keep the source's shape and are rounded to the nearest even number:
    // 1920 * 960 / 1080 = 1706.7 becomes 1706, 1920 * 480 / 1080 = 853.3 becomes 854, and 1080 *
    // 720 / 1920 = 405, halfway between two, becomes 406.
    QTest::newRow("standard, landscape") << QualityPreset::standard << landscape << 0 << QSize(960, 540);
    QTest::newRow("standard, portrait") << QualityPreset::standard << portrait << 0 << QSize(960, 1706);
    QTest::newRow("standard, square") << QualityPreset::standard << square << 0 << QSize(960, 960);
    QTest::newRow("smaller, landscape") << QualityPreset::smaller << landscape << 0 << QSize(720, 406);
    QTest::newRow("smaller, portrait") << QualityPreset::smaller << portrait << 0 << QSize(720, 1280);
    QTest::newRow("smaller, square") << QualityPreset::smaller << square << 0 << QSize(720, 720);
    QTest::newRow("tiny, landscape") << QualityPreset::tiny << landscape << 0 << QSize(480, 270);
    QTest::newRow("tiny, portrait") << QualityPreset::tiny << portrait << 0 << QSize(480, 854);
    QTest::newRow("tiny, square") << QualityPreset::tiny << square << 0 << QSize(480, 480);
    // A phone's upright clip, stored as a turned landscape frame.
    QTest::newRow("standard, turned portrait")
        << QualityPreset::standard << QSize(1920, 1080) << 90 << QSize(960, 1706);
    // Narrower than the preset: never enlarged.
    QTest::newRow("standard, small source") << QualityPreset::standard << QSize(640, 360) << 0 << QSize(640, 360);
}

// Takes a proxy from source to finished file and reads back its source timecode, elapsed time and
// name. The boxes to read are placed for the expected proxy size, not measured from the picture,
// so text drawn in another place isn't found.
void BurnInTest::countersAndNameReadBack()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, source);
    QFETCH(int, rotation);
    QFETCH(QSize, proxy);

    // White is the hardest picture for white text.
    QTemporaryDir dir;
    MediaFixtures::SourceRecipe clip;
    clip.fileName = "Harbour_interview_take3.mov";
    clip.size = source;
    clip.rate = "25";
    // Two frames at 25 a second; the second, index 1, is the one read below.
    clip.durationSeconds = 0.08;
    clip.picture = "color=c=white";
    clip.timecode = startTimecode;
    clip.rotation = rotation;
    const QString path = encodedProxy(dir.path(), clip, preset);
    QVERIFY(!path.isEmpty());
    // Checked before any reading: on a proxy of another size the boxes would lie in the wrong
    // places, and the failure would look like one of the text.
    QCOMPARE(videoSize(path), proxy);

    // The second frame: the counters have moved on by one.
    const OverlayBlock block = blockFor(proxy, preset, startTimecode, FilterGraph::elapsedShape(), "unavailable");
    QCOMPARE(TextReading::readLine(path, 1, block.sourceCounter.backing, digits), "10:23:45:19");
    // One frame at 25 a second is 40 ms.
    QCOMPARE(TextReading::readLine(path, 1, block.elapsedCounter.backing, digits + "."), "00:00:00.040");
    const FittedName name = NameLine::fit(clip.fileName, block, FFmpegLocator::overlayFontPath());
    // Makes sure the name wasn't shortened to fit, since the reading below is compared with all of
    // it.
    QCOMPARE(name.text, clip.fileName);
    const QString nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    QCOMPARE(TextReading::readLine(path, 1, nameBox(block, name), nameCharacters), clip.fileName);
}

void BurnInTest::namesInOtherScriptsShowTheirLetters_data()
{
    QTest::addColumn<QString>("name");
    // The characters from left to right as they stand on the picture. For the Hebrew name this is
    // the reverse of the stored order of its letters, with the extension on the left, because the
    // name as a whole runs from right to left.
    QTest::addColumn<QString>("drawn");
    QTest::newRow("Japanese") << "会議の記録.mov" << "会議の記録.mov";
    QTest::newRow("Hebrew") << "\u05e9\u05dc\u05d5\u05dd.mov" << "mov.\u05dd\u05d5\u05dc\u05e9";
    QTest::newRow("emoji") << "\U0001f3ac\U0001f600 take.mov" << "\U0001f3ac\U0001f600 take.mov";
}

// Checks a name twice. First the fitted runs: each font must have the letters of its run, and the
// runs joined must give the order on screen. Then the pixels: the proxy's name rows must match the
// same runs drawn directly, and must not match the overlay font drawing the whole text alone.
void BurnInTest::namesInOtherScriptsShowTheirLetters()
{
    QFETCH(QString, name);
    QFETCH(QString, drawn);

    QTemporaryDir dir;
    MediaFixtures::SourceRecipe clip;
    clip.fileName = name;
    clip.size = {480, 270};
    clip.durationSeconds = 0.1;
    clip.picture = "color=c=black";
    std::optional<ProbedMetadata> meta;
    const QString path = encodedProxy(dir.path(), clip, QualityPreset::tiny, &meta);
    QVERIFY(!path.isEmpty());

    const QSize frame(480, 270);
    const OverlayBlock block =
        blockFor(frame, QualityPreset::tiny, meta->tc, FilterGraph::elapsedShape(), meta->fileDate);
    const FittedName fitted = NameLine::fit(name, block, FFmpegLocator::overlayFontPath());
    QString joined;
    GlyphMetrics metrics;
    for (const NameRun& run : fitted.runs) {
        joined += run.text;
        // Goes by whole code points: in UTF-16 each of the emoji is a pair of surrogates, and half
        // of one has no glyph to look up.
        for (const char32_t c : run.text.toUcs4())
            QVERIFY2(metrics.covers(run.fontPath, c), qPrintable(run.fontPath));
    }
    QCOMPARE(joined, drawn);

    const QRect box = nameBox(block, fitted);
    const QByteArray proxyRows = rows(MediaFixtures::grayFrames(path, QRect(QPoint(0, 0), frame), {0}), 480, box);
    const QByteArray sameFonts = rows(referenceNameLine(dir.path(), frame, block, fitted.runs, fitted.size), 480, box);
    // The same text in the overlay font alone, which lacks these letters: empty boxes.
    const NameRun monospaced{FFmpegLocator::overlayFontPath(), drawn, fitted.runs.first().left, fitted.width};
    const QByteArray boxes = rows(referenceNameLine(dir.path(), frame, block, {monospaced}, fitted.size), 480, box);
    // A render that failed gives an empty or short array, so the sizes are settled before pixels
    // are counted.
    QCOMPARE(proxyRows.size(), qsizetype(box.height() * 480));
    QCOMPARE(sameFonts.size(), proxyRows.size());
    QCOMPARE(boxes.size(), proxyRows.size());
    const qsizetype fromSameFonts = MediaFixtures::differingPixels(proxyRows, sameFonts);
    const qsizetype fromBoxes = MediaFixtures::differingPixels(proxyRows, boxes);
    // A few differing pixels are allowed because the proxy went through a lossy encode and the
    // reference didn't. The second limit gives the first its meaning: the picture must also be
    // clearly different from a row of empty boxes.
    QVERIFY2(fromSameFonts < 20, qPrintable(QString::number(fromSameFonts)));
    QVERIFY2(fromBoxes > 100, qPrintable(QString::number(fromBoxes)));
}

// Encodes two proxies, one with a line feed and a tab in its name and one with an x in the place
// of each, and compares them. The names are equally long, so a difference outside the name line
// can't come from their length.
void BurnInTest::controlCharactersStayOnTheNameLine()
{
    QTemporaryDir dir;
    const QSize frame(480, 270);
    QList<QByteArray> frames;
    for (const QString& name : {QString("line\nfeed\ttab.mov"), QString("linexfeedxtab.mov")}) {
        // The number of frames gathered so far names the directory: 0 for the first clip and 1 for
        // the second. The list grows only at the end of the loop, so the source goes to the
        // directory made here.
        QVERIFY(QDir().mkpath(dir.filePath(QString::number(frames.size()))));
        MediaFixtures::SourceRecipe clip;
        clip.fileName = name;
        clip.size = frame;
        clip.durationSeconds = 0.1;
        clip.picture = "color=c=black";
        const QString path = encodedProxy(dir.filePath(QString::number(frames.size())), clip, QualityPreset::tiny);
        QVERIFY(!path.isEmpty());
        frames << MediaFixtures::grayFrames(path, QRect(QPoint(0, 0), frame), {0});
        QCOMPARE(frames.last().size(), qsizetype(480 * 270));
    }

    const OverlayBlock block =
        blockFor(frame, QualityPreset::tiny, "00:00:00:00", FilterGraph::elapsedShape(), "unavailable");
    const FittedName fitted = NameLine::fit("line\nfeed\ttab.mov", block, FFmpegLocator::overlayFontPath());
    const QRect box = nameBox(block, fitted);
    // Below the name line nothing differs from a proxy of an ordinary name.
    const QRect below(0, box.bottom() + 1, 480, 270 - box.bottom() - 1);
    // drawtext starts a new line at a line feed, so if one got through, the rest of the name would
    // show up in these rows.
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, below), rows(frames[1], 480, below)) < 10);
    // On it, the marks stand where the characters were.
    QCOMPARE(fitted.runs.size(), 1);
    // The width can be 0, as referenceNameLine uses only a run's font, text and left edge.
    const NameRun marked{FFmpegLocator::overlayFontPath(), "line\u21b5feed\u21e5tab.mov", fitted.runs.first().left, 0};
    const QByteArray reference = referenceNameLine(dir.path(), frame, block, {marked}, fitted.size);
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, box), rows(reference, 480, box)) < 20);
    // The marks must also be visible as such: the two names can't look alike on the name line.
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, box), rows(frames[1], 480, box)) > 30);
}

void BurnInTest::landscapeKeepsItsFormerPositions_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QSize>("frame");
    for (const QualityPreset preset : QualityPresets::all()) {
        const int width = presetFacts(preset).width;
        const QString name = QualityPresets::rawValue(preset);
        // Both shapes are wider than high. The frame is worked out by the same function the
        // proxies use, so the rows follow if a preset's width changes.
        QTest::addRow("%s, 16:9", qPrintable(name)) << preset << ProxyFrame::size({1920, 1080}, width);
        QTest::addRow("%s, 4:3", qPrintable(name)) << preset << ProxyFrame::size({1440, 1080}, width);
    }
}

// Renders one black frame twice, with the graph as it is now and with a chain of drawtext filters
// rebuilt from the former fractions, and compares where the bright pixels of each line lie.
// Nothing is encoded, so small tolerances are enough.
void BurnInTest::landscapeKeepsItsFormerPositions()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, frame);

    // The six lines as they were drawn before, by fractions of the frame:
    // what each shows, then its place in the regular and the compact layout.
    struct FormerLine {
        QString shows;
        // When set, x is worked out from the text's width; otherwise the layout strings below
        // carry their own x.
        bool rightAligned;
        QString regular;
        QString compact;
        // The divisors repeat the h/N of the fontsize in the strings above, so the test can work
        // out the former size itself. A change to one needs the same change to the other.
        double regularDivisor;
        double compactDivisor;
    };
    // The order must be that of OverlayBlock::lines(), because the loop below pairs the two by
    // index. Index 3 is the CLIP ELAPSED label and index 4 its counter, which the loop treats
    // specially.
    const QList<FormerLine> formerLines = {
        {"text='A001_C002.mov'", true, "y=h*0.041667:fontsize=h/26:borderw=2", "y=h*0.03:fontsize=h/17:borderw=2", 26,
         17},
        {"text='SOURCE TC'", false, "x=w*0.609375:y=h*0.1:fontsize=h/29:borderw=2",
         "x=w*0.44:y=h*0.11:fontsize=h/19:borderw=1", 29, 19},
        {"timecode='01\\:00\\:00\\:00':rate=25", true, "y=h*0.1:fontsize=h/29:borderw=2",
         "y=h*0.11:fontsize=h/19:borderw=1", 29, 19},
        {"text='CLIP ELAPSED'", false, "x=w*0.609375:y=h*0.152778:fontsize=h/29:borderw=2",
         "x=w*0.36:y=h*0.19:fontsize=h/19:borderw=1", 29, 19},
        {"text='%{pts\\:hms\\:0.000000}'", true, "y=h*0.152778:fontsize=h/29:borderw=2",
         "y=h*0.19:fontsize=h/19:borderw=1", 29, 19},
        {"text='FILE DATE  2024-05-01 14\\:03\\:22'", true, "y=h*0.201389:fontsize=h/46:borderw=1",
         "y=h*0.28:fontsize=h/24:borderw=1", 46, 24},
    };
    const bool compact = preset == QualityPreset::tiny;
    QStringList former;
    for (const FormerLine& line : formerLines) {
        // The right margin is a fraction of the width: at 960 pixels 0.0234375 is 22.5 pixels, and
        // at 480 the compact 0.012 is 5.76.
        former << "drawtext=fontfile='" + FFmpegLocator::overlayFontPath() + "':fontcolor=white:bordercolor=black:"
                + line.shows + (line.rightAligned ? (compact ? ":x=w-tw-w*0.012" : ":x=w-tw-w*0.0234375") : "") + ":"
                + (compact ? line.compact : line.regular);
    }
    const QString graph =
        FilterGraph::videoPart({"A001_C002.mov", "01:00:00:00", 0.0, {25, 1}, "2024-05-01 14:03:22"},
                               {0, frame, 0, 0.0}, proxyFormatFor(preset), true, FFmpegLocator::overlayFontPath());
    // rendered adds the [v] label itself, so the one that ends this graph is taken off.
    const QByteArray now = rendered(graph.chopped(QStringLiteral("[v]").size()), frame);
    const QByteArray before = rendered("[0:v:0]" + former.join(','), frame);
    // ink indexes the frames without a check of its own, so both must be complete before it runs.
    QCOMPARE(now.size(), qsizetype(frame.width() * frame.height()));
    QCOMPARE(before.size(), now.size());

    const QList<OverlayLine> lines =
        blockFor(frame, preset, "01:00:00:00", FilterGraph::elapsedShape(), "2024-05-01 14:03:22").lines();
    // Set while the label, index 3, is handled and still needed for the counter, index 4, so it
    // lives outside the loop.
    bool elapsedLabelGaveWay = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Four pixels more on each side, so that a line that moved slightly is still measured
        // whole. The intersection keeps the region inside the frame, as ink requires.
        const QRect region = lines[i].backing.adjusted(-4, -4, 4, 4) & QRect(QPoint(0, 0), frame);
        const QRect inkNow = ink(now, frame.width(), region);
        const QRect inkBefore = ink(before, frame.width(), region);
        const QString where = QString("line %1: %2 before, %3 now").arg(i).arg(describe(inkBefore), describe(inkNow));
        const bool rightAligned = formerLines[i].rightAligned;
        QVERIFY2(std::abs(inkNow.top() - inkBefore.top()) <= 2, qPrintable(where));
        // CLIP ELAPSED's counter is one character longer than a timecode: on a
        // narrow frame its label gives way by up to that character.
        const int givesWay = i == 3 ? OverlayFontMetrics::textWidth(lines[i].size, 1) : 0;
        // Compares the edge a line is aligned to, since the opposite one also moves when the text
        // grows. A negative value means moved to the left, the only direction in which the label
        // may give way: with a character 8 pixels wide, it may be from 10 pixels left to 2 pixels
        // right of its former place.
        const int moved = rightAligned ? inkNow.right() - inkBefore.right() : inkNow.left() - inkBefore.left();
        QVERIFY2(moved <= 2 && moved >= -2 - givesWay, qPrintable(where));
        // Where the label gave way, each of the two measures the other's ink too.
        if (i == 3)
            elapsedLabelGaveWay = moved < -2;
        if (elapsedLabelGaveWay && (i == 3 || i == 4))
            continue;
        // Lines that were under the readable size have grown; the others kept theirs.
        const double divisor = compact ? formerLines[i].compactDivisor : formerLines[i].regularDivisor;
        // The former size in whole pixels: for a frame 540 high, 540 / 26 rounds to 21 and 540 /
        // 46 to 12. Width and height are compared only where that size was already at least the
        // minimum.
        if (std::lround(frame.height() / divisor) >= OverlayLayout::minimumSize) {
            QVERIFY2(std::abs(inkNow.width() - inkBefore.width()) <= 2, qPrintable(where));
            QVERIFY2(std::abs(inkNow.height() - inkBefore.height()) <= 2, qPrintable(where));
        }
    }
}

// Encodes a 23.976 clip in two chunks and reads the elapsed counter at the start, on both sides of
// the join and near the end. A chunk that counted from its own start would show up as a zero on
// frame 48.
void BurnInTest::clipElapsedIsEachFramesTime()
{
    QTemporaryDir dir;
    MediaFixtures::SourceRecipe clip;
    clip.size = {480, 270};
    clip.rate = "24000/1001";
    // About 93 frames, so frame 91, the last one read, exists.
    clip.durationSeconds = 3.9;
    clip.picture = "color=c=white";
    clip.keyframeInterval = 24;
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    const QString proxy = dir.filePath("proxy.mp4");
    // Chunks of 2 s: the second starts on frame 48, after a seek.
    const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, true, proxy, 2.0);
    // Must hold before the second step is looked at.
    QCOMPARE(plan.steps.size(), 2);
    QCOMPARE(plan.steps[1].firstFrame, qint64(48));
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    // Frame n of 23.976 starts n * 1001/24000 s in: true time, where a count
    // of 24 labels a second would read 00:00:01:23, 00:00:02:00 and 00:00:03:19.
    const OverlayBlock block = blockFor({480, 270}, QualityPreset::tiny, meta->tc, FilterGraph::elapsedShape(),
                                        meta->fileDate);
    // Thousandths are cut or rounded to the same digits here: 47 * 1001 / 24000 is 1.96029 and 91
    // * 1001 / 24000 is 3.79546. Frame 48 is exactly 2.002.
    for (const auto& [frame, expected] : QList<std::pair<int, QString>>{{0, "00:00:00.000"},
                                                                       {47, "00:00:01.960"},
                                                                       {48, "00:00:02.002"},
                                                                       {91, "00:00:03.795"}}) {
        QCOMPARE(TextReading::readLine(proxy, frame, block.elapsedCounter.backing, digits + "."), expected);
    }
}

void BurnInTest::sourceTimecodeIsEachFramesTime_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<FrameRate>("rate");
    // The frame's time since the first frame, in seconds, as an exact fraction.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");

    const FrameRate ntsc{30000, 1001};
    QTest::newRow("first frame") << "10:00:00:00" << FrameRate{25, 1} << "0/25" << "10:00:00:00";
    // 1800 frames last 60.06 s, but non-drop labels count 30 to the second, so the timecode has
    // moved on by exactly one minute.
    QTest::newRow("29.97 non-drop, 1800 frames on")
        << "01:00:00:00" << ntsc << "1801800/30000" << "01:01:00:00";
    QTest::newRow("drop-frame minute leaves out ;00 and ;01") << "00:00:59;29" << ntsc << "1001/30000" << "00:01:00;02";
    QTest::newRow("drop-frame tenth minute keeps them") << "00:09:59;29" << ntsc << "1001/30000" << "00:10:00;00";
    // Ten minutes of labels hold 10 * 1800 - 9 * 2 = 17982 frames: nine of the ten minutes leave
    // out two, the tenth none.
    QTest::newRow("drop-frame, 17982 frames are ten minutes")
        << "00:00:00;00" << ntsc << "18000018/30000" << "00:10:00;00";
    QTest::newRow("59.94 drop-frame leaves out four")
        << "00:00:59;59" << FrameRate{60000, 1001} << "1001/60000" << "00:01:00;04";
    QTest::newRow("midnight at 25") << "23:59:59:24" << FrameRate{25, 1} << "1/25" << "00:00:00:00";
    QTest::newRow("midnight in drop-frame") << "23:59:59;29" << ntsc << "1001/30000" << "00:00:00;00";
    // 86398 s + 3602 s = 90000 s, which is 25 hours and so 01:00:00 on the next day.
    QTest::newRow("an hour past midnight") << "23:59:58:00" << FrameRate{30, 1} << "3602/1" << "01:00:00:00";
    // 1079 = 4 * 240 + 119.
    QTest::newRow("240 frames a second, three digits")
        << "00:00:00:00" << FrameRate{240, 1} << "1079/240" << "00:00:04:119";
    // A variable-rate frame a little off its place is its nearest frame.
    QTest::newRow("frame a little early") << "00:00:00:00" << FrameRate{30, 1} << "2950/90000" << "00:00:00:01";
    // In frames at 30 a second, the early one is at 0.983 and this one at 1.033; both count as 1.
    QTest::newRow("frame a little late") << "00:00:00:00" << FrameRate{30, 1} << "3100/90000" << "00:00:00:01";
    // A 59.94 picture under a 29.97 timecode: each count on two frames, first and second.
    QTest::newRow("second 59.94 frame keeps the count") << "01:00:00;00" << ntsc << "1001/60000" << "01:00:00;00";
    // In counts of the 29.97 timecode the third frame is at 1 and the fourth at 1.5. An exact half
    // stays on the lower count, as it does in the row above, where 0.5 still reads as 0; rounding
    // halves up would show the next count a frame too soon.
    QTest::newRow("third and fourth 59.94 frames show the next")
        << "01:00:00;00" << ntsc << "3003/60000" << "01:00:00;01";
}

// Sends one black frame with the row's timestamp through the graph and reads the counter from the
// image. This reaches times hours into a clip without having to encode one.
void BurnInTest::sourceTimecodeIsEachFramesTime()
{
    QFETCH(QString, start);
    QFETCH(FrameRate, rate);
    QFETCH(QString, time);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString graph = FilterGraph::videoPart({"clip.mov", start, 0.0, rate, "unavailable"}, {0, smallFrame, 0, 0.0},
                                                 proxyFormatFor(QualityPreset::tiny), true,
                                                 FFmpegLocator::overlayFontPath());
    const QString image = dir.filePath("frame.png");
    QVERIFY(renderAt(graph, smallFrame, time, image));
    // The shape depends on the rate too: at 240 frames a second the counter has a three-digit
    // frame field and needs a wider box.
    const OverlayBlock block = blockFor(smallFrame, QualityPreset::tiny, TimecodeText::shape(start, rate),
                                        FilterGraph::elapsedShape(), "unavailable");
    QCOMPARE(TextReading::readLine(image, 0, block.sourceCounter.backing, timecodeCharacters), expected);
}

void BurnInTest::variableRateTimecodeKeepsToTheClock_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("read");
    // On average 29.43 and 235.5 frames a second. Frames late in their
    // second, where a count at 29 and one at 30 differ in the frame field
    // too. The proxy's bit rate is per second: at 240 frames a second its
    // first quarter second is too coarse to read.
    QTest::newRow("phone at 30") << 30 << 293 << QList<int>{0, 140, 292};
    QTest::newRow("slow motion at 240") << 240 << 360 << QList<int>{120, 240, 359};
}

// Encodes a clip with missing and slightly shifted frames and checks the counter against the
// probed time of each frame read. A counter that merely numbered the frames would fall behind by
// one at each gap.
void BurnInTest::variableRateTimecodeKeepsToTheClock()
{
    QFETCH(int, fps);
    QFETCH(int, frames);
    QFETCH(QList<int>, read);

    QTemporaryDir dir;
    const QString start = "10:00:00:00";
    const QString source = dir.filePath("phone.mp4");
    QVERIFY(makeDroppingSource(source, fps, frames, 0.03, start));
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    QCOMPARE(meta->tc, start);
    // One time for each frame, since the loop below looks times up by frame number.
    QCOMPARE(meta->frameTimes.size(), frames);
    const QString proxy = dir.filePath("proxy.mp4");
    const PlanRunner::Outcome outcome = PlanRunner::encode(source, *meta, QualityPreset::tiny, true, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    // Each frame reads its own time since the first, counted at the camera's
    // rate: by the last frame the five left out are counted too.
    const OverlayBlock block = blockFor(smallFrame, QualityPreset::tiny, TimecodeText::shape(start, {fps, 1}),
                                        FilterGraph::elapsedShape(), meta->fileDate);
    for (const int frame : read) {
        const double seconds = meta->frameTimes[frame] - meta->frameTimes[0];
        // Ten hours of frames for the start timecode, plus the frame's time in whole frames.
        // Rounding takes out the jitter of up to 0.03 frames. Frame 292 at 30 a second is 9.9 s
        // in, so 297 is added and 10:00:09:27 expected; frame 359 at 240 is 365 places in, which
        // gives 10:00:01:125.
        const qint64 count = qint64(10) * 3600 * fps + std::llround(seconds * fps);
        QCOMPARE(TextReading::readLine(proxy, frame, block.sourceCounter.backing, timecodeCharacters),
                 nonDropTimecode(count, fps));
    }
}

void BurnInTest::sourceTimecodeReadBack_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<double>("seconds");
    // 0 for one pass only.
    QTest::addColumn<double>("chunkSeconds");
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("past midnight at 25")
        << "25" << "23:59:58:00" << 3.0 << 0.0 << QList<int>{0, 49, 50, 74}
        << QStringList{"23:59:58:00", "23:59:59:24", "00:00:00:00", "00:00:00:24"};
    QTest::newRow("past midnight in drop-frame")
        << "30000/1001" << "23:59:58;00" << 3.0 << 0.0 << QList<int>{59, 60, 89}
        << QStringList{"23:59:59;29", "00:00:00;00", "00:00:00;29"};
    // Chunks of 2 s start on frames 60 and 120, the first where drop-frame
    // leaves out ;00 and ;01.
    QTest::newRow("drop-frame across chunks")
        << "30000/1001" << "00:00:58;00" << 5.0 << 2.0 << QList<int>{59, 60, 119, 120}
        << QStringList{"00:00:59;29", "00:01:00;02", "00:01:02;01", "00:01:02;02"};
}

// Encodes the clip in one pass and, where the row asks for it, a second time in chunks. Both
// proxies must show the same labels on the same frames, so the joins can't be seen in the
// timecode.
void BurnInTest::sourceTimecodeReadBack()
{
    QFETCH(QString, rate);
    QFETCH(QString, timecode);
    QFETCH(double, seconds);
    QFETCH(double, chunkSeconds);
    QFETCH(QList<int>, frames);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    MediaFixtures::SourceRecipe clip;
    clip.size = smallFrame;
    clip.rate = rate;
    clip.durationSeconds = seconds;
    clip.picture = "color=c=white";
    clip.timecode = timecode;
    clip.audioStreams = 1;
    clip.keyframeInterval = 30;
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);

    QStringList proxies{dir.filePath("single.mp4")};
    const PlanRunner::Outcome single = PlanRunner::encode(source, *meta, QualityPreset::tiny, true, proxies[0]);
    QVERIFY2(single.success, qPrintable(single.tail));
    if (chunkSeconds > 0) {
        proxies << dir.filePath("chunked.mp4");
        const EncodePlan plan = PlanRunner::planFor(source, *meta, QualityPreset::tiny, true, proxies[1], chunkSeconds);
        QList<qint64> firstFrames;
        // Only the video chunks have first frames of interest here; the source has sound as well,
        // so steps of other kinds are passed over.
        for (const EncodeStep& step : plan.steps) {
            if (step.kind == EncodeStep::Kind::videoChunk)
                firstFrames << step.firstFrame;
        }
        // Confirms that the joins fall where the row's frames look for them; otherwise the
        // readings would pass without testing a join.
        QCOMPARE(firstFrames, (QList<qint64>{0, 60, 120}));
        const PlanRunner::Outcome chunked = PlanRunner::run(plan, proxies[1]);
        QVERIFY2(chunked.success, qPrintable(chunked.tail));
    }

    const OverlayBlock block =
        blockFor(smallFrame, QualityPreset::tiny, meta->tc, FilterGraph::elapsedShape(), meta->fileDate);
    for (const QString& proxy : proxies) {
        // frames and expected are parallel lists, so a row needs one label for each frame. In the
        // chunked row, frame 60 is the first of minute one and reads ;02. That second holds only
        // 28 labels, so frame 88 starts the next one and frame 120 reads 00:01:02;02.
        for (qsizetype i = 0; i < frames.size(); ++i)
            QCOMPARE(TextReading::readLine(proxy, frames[i], block.sourceCounter.backing, timecodeCharacters),
                     expected[i]);
    }
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // Tests run side by side; one thread for each tesseract is plenty.
    qputenv("OMP_THREAD_LIMIT", "1");
    QCoreApplication app(argc, argv);
    BurnInTest test;
    // Returns the number of failed tests, so the process exits with 0 only when all of them pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_burnin.moc"
