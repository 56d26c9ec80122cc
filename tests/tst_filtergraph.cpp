/*
 * Tests the filter graph first as text and then by the pixels ffmpeg makes of it. The text tests
 * compare graphs and escaped values with expected strings. The pixel tests make a short black
 * clip, encode it with the overlay and read frame 0 back as gray bytes. That frame is compared
 * either with a reference whose texts come from files, needing no escaping, or with the same graph
 * using another font path. Sizes are checked before contents, so a failed tool run cannot pass as
 * two equal empty frames.
 */
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/EncoderArguments.h"
#include "media/FFmpegLocator.h"
#include "media/FilterGraph.h"
#include "media/MetadataProbe.h"
#include "media/NameLine.h"
#include "media/OverlayLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the presets be stored in QTest's tables; it must stand outside any namespace.
Q_DECLARE_METATYPE(QualityPreset)

namespace {

// A tiny proxy of a 480x270 source keeps its size.
constexpr int proxyWidth = 480;
constexpr int proxyHeight = 270;
const QSize sourceSize(proxyWidth, proxyHeight);

// Places the overlay from the preset's own layout, as the tests need the boxes and baselines that
// the drawn lines are expected to have. The date line's text includes its label with two spaces,
// the same text that referenceFrame writes to its file.
OverlayBlock tinyBlock(const QString& date)
{
    return OverlayLayout::place(sourceSize, proxyFormatFor(QualityPreset::tiny).overlay, "01:00:00:00",
                                FilterGraph::elapsedShape(), "FILE DATE  " + date);
}

// The rows of a line's box, across the whole frame.
QByteArray rows(const QByteArray& frame, const QRect& box)
{
    // A gray frame has one byte per pixel and 480 bytes per row. A box at y = 10 with a height of
    // 20 is the 9600 bytes from offset 4800. The box's left edge and width play no part.
    return frame.mid(box.y() * proxyWidth, box.height() * proxyWidth);
}

// The file is closed, and so flushed, when it goes out of scope on return. That has to happen
// before ffmpeg is started to read it. write gives -1 on failure, while an empty text gives 0 and
// counts as written.
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// With expansion=none the file's text is drawn literally, so a % in it starts no sequence. The y
// option is the top of the text, hence baseline minus ascent to put the letters on the line's
// baseline. Both paths go into the graph without quotes or escapes, so they must be free of the
// graph's special characters; the awkward name is in the file's content and not in its path.
QString drawnFromFile(const QString& file, const OverlayLine& line)
{
    return QString("drawtext=fontfile=%1:expansion=none:text_shaping=0:fontcolor=white:bordercolor=black:textfile=%2"
                   ":x=%3:y=%4-ascent:fontsize=%5:borderw=%6")
        .arg(FFmpegLocator::overlayFontPath(), file)
        .arg(line.left)
        .arg(line.baseline)
        .arg(line.size)
        .arg(line.borderWidth);
}

// Frame 0 of the source with the file name and date lines drawn where the
// layout puts them, from text files, where no escaping is involved.
QByteArray referenceFrame(const QString& dir, const QString& sourcePath, const QString& name, const QString& date)
{
    const QString nameFile = dir + "/name.txt";
    const QString dateFile = dir + "/date.txt";
    // An empty frame is the sign of failure throughout this function; the caller notices it by
    // comparing sizes.
    if (!writeText(nameFile, name) || !writeText(dateFile, "FILE DATE  " + date))
        return QByteArray();
    const OverlayBlock block = tinyBlock(date);
    // The name is fitted with the same font and block, so the reference starts at the left edge
    // that the fit gives instead of the layout's first estimate.
    const FittedName fitted = NameLine::fit(name, block, FFmpegLocator::overlayFontPath());
    // The reference draws the name with a single drawtext, so a name that is split into several
    // runs cannot be reproduced and counts as a failure.
    if (fitted.runs.size() != 1)
        return QByteArray();
    OverlayLine nameLine = block.name;
    nameLine.left = fitted.runs.first().left;
    // No scale step is needed, as the source already has the proxy's size. The two drawtext
    // filters are chained by a comma. The other overlay lines are left out, so just the rows of
    // these two may be compared.
    const QString graph = "[0:v:0]" + drawnFromFile(nameFile, nameLine) + "," + drawnFromFile(dateFile, block.date);
    QByteArray frame;
    // One frame of raw gray pixels goes to standard output, without a container or a lossy encoder
    // in between.
    if (!MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", sourcePath, "-filter_complex", graph, "-frames:v", "1",
                                           "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                &frame))
        return QByteArray();
    return frame;
}

} // namespace

// The filter graph's text, and that ffmpeg draws awkward values exactly as spelt.
class FilterGraphTest : public QObject {
    Q_OBJECT

private slots:
    void engineDrawsWithItsOwnFont_data();
    void engineDrawsWithItsOwnFont();
    void withoutBurnIn_data();
    void withoutBurnIn();
    void escaping_data();
    void escaping();

    void awkwardValuesAreDrawnAsSpelt_data();
    void awkwardValuesAreDrawnAsSpelt();
    void awkwardFontPathStillWorks();
};

// The source is 1920 wide, so each preset's own width applies. -2 lets ffmpeg work out the height
// from the aspect ratio and round it to an even number, which yuv420p needs.
void FilterGraphTest::engineDrawsWithItsOwnFont_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QString>("scale");
    QTest::newRow("standard") << QualityPreset::standard << "[0:v:0]scale=960:-2,";
    QTest::newRow("smaller") << QualityPreset::smaller << "[0:v:0]scale=720:-2,";
    QTest::newRow("tiny") << QualityPreset::tiny << "[0:v:0]scale=480:-2,";
}

void FilterGraphTest::engineDrawsWithItsOwnFont()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QString, scale);
    // The start offset is -0.5 s, the rate 30000/1001 and the number of audio streams 2; the
    // checks below look for each of them in the graph.
    const QString graph = BurnInEngine::buildFilter("A001_C002.mov", "01:00:00:00", -0.5, {30000, 1001}, 2,
                                                    "2024-05-01 14:03:22", preset, true, QSize(1920, 1080));
    QVERIFY(graph.startsWith(scale));
    // Each sound stream is resampled to 48 kHz and made to start at time 0 before the mix, so that
    // streams with different starts line up. normalize=0 stops amix from scaling its inputs down;
    // loudnorm sets the level afterwards. The output labels [v] and [a] are the ones that the
    // encoder's -map options name.
    QVERIFY(graph.endsWith("[v];[0:a:0]aresample=48000:async=1:first_pts=0[s0];"
                           "[0:a:1]aresample=48000:async=1:first_pts=0[s1];"
                           "[s0][s1]amix=inputs=2:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a]"));
    // Six lines, each in the monospaced font of the resource folder, on a box of its own.
    QCOMPARE(graph.count("drawtext=fontfile='" + FFmpegLocator::overlayFontPath() + "'"), 6);
    // Together with the count above this proves that no drawtext uses another font: six have this
    // one, and there are six in total.
    QCOMPARE(graph.count("drawtext="), 6);
    QCOMPARE(graph.count("drawbox="), 6);
    // In these literals "\\:" is a backslash and a colon in the graph. A bare colon would end the
    // text option there.
    for (const char* drawn : {"text='A001_C002.mov'", "text='SOURCE TC'", "text='CLIP ELAPSED'",
                                 "text='%{pts\\:hms\\:-0.500000}'", "text='FILE DATE  2024-05-01 14\\:03\\:22'"})
        QVERIFY2(graph.contains(drawn), qPrintable(drawn));
    // SOURCE TC's four fields, each from the frame's time plus the offset, at the rate.
    QCOMPARE(graph.count("(t-0.500000)*30000/1001"), 4);
}

void FilterGraphTest::withoutBurnIn_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<qint64>("audioCount");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QString>("expected");
    const QSize hd(1920, 1080);
    QTest::newRow("tiny, no audio") << QualityPreset::tiny << qint64(0) << hd << "[0:v:0]scale=480:-2[v]";
    // A single stream skips the resampling step but still passes through amix, with one input, and
    // loudnorm.
    QTest::newRow("smaller, one audio stream")
        << QualityPreset::smaller << qint64(1) << hd
        << "[0:v:0]scale=720:-2[v];[0:a:0]amix=inputs=1:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a]";
    QTest::newRow("standard, three audio streams")
        << QualityPreset::standard << qint64(3) << hd
        << "[0:v:0]scale=960:-2[v];[0:a:0]aresample=48000:async=1:first_pts=0[s0];"
           "[0:a:1]aresample=48000:async=1:first_pts=0[s1];[0:a:2]aresample=48000:async=1:first_pts=0[s2];"
           "[s0][s1][s2]amix=inputs=3:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a]";
    // A source narrower than the preset's width keeps its own.
    QTest::newRow("standard, 640 wide source")
        << QualityPreset::standard << qint64(0) << QSize(640, 360) << "[0:v:0]scale=640:-2[v]";
}

// With burn-in off, the name full of special characters must leave no trace: the whole graph is
// compared, not parts of it.
void FilterGraphTest::withoutBurnIn()
{
    QFETCH(QualityPreset, preset);
    QFETCH(qint64, audioCount);
    QFETCH(QSize, source);
    QFETCH(QString, expected);
    QCOMPARE(BurnInEngine::buildFilter("it's: 50%.mov", "01:00:00:00", 0.0, {25, 1}, audioCount, "unavailable",
                                       preset, false, source),
             expected);
}

// An escaped value is put between single quotes and then read several times. The graph parser
// removes the quotes, the option parser removes one layer of backslashes, and for drawn text the
// expansion of % sequences removes another. That last step is why asText and asOption differ for
// backslash and percent. The raw strings show the graph's characters exactly.
void FilterGraphTest::escaping_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("asText");
    QTest::addColumn<QString>("asOption");

    QTest::newRow("plain name") << "A001_C002 take-2.mov" << "A001_C002 take-2.mov" << "A001_C002 take-2.mov";
    QTest::newRow("timecode") << "01:00:00:00" << R"(01\:00\:00\:00)" << R"(01\:00\:00\:00)";
    QTest::newRow("date") << "2024-05-01 14:03:22" << R"(2024-05-01 14\:03\:22)" << R"(2024-05-01 14\:03\:22)";
    QTest::newRow("quote") << "it's.mov" << R"(it\'\''s.mov)" << R"(it\'\''s.mov)";
    // As text, four backslashes become two in the option parser and one in the expansion. An
    // option value has no expansion, so two are enough.
    QTest::newRow("backslash") << R"(a\b.mov)" << R"(a\\\\b.mov)" << R"(a\\b.mov)";
    // The option parser turns \\% into \%, which the expansion draws as a plain percent sign. An
    // option value gives % no meaning and leaves it alone.
    QTest::newRow("percent") << "50%.mov" << R"(50\\%.mov)" << "50%.mov";
    // Commas, semicolons and brackets are protected by the surrounding quotes and need no
    // backslash.
    QTest::newRow("graph characters") << "a,b;[c].mov" << "a,b;[c].mov" << "a,b;[c].mov";
    QTest::newRow("font path") << R"(/opt/it's: here\fonts/m.ttf)" << R"(/opt/it\'\''s\: here\\\\fonts/m.ttf)"
                               << R"(/opt/it\'\''s\: here\\fonts/m.ttf)";
}

void FilterGraphTest::escaping()
{
    QFETCH(QString, value);
    QFETCH(QString, asText);
    QFETCH(QString, asOption);
    QCOMPARE(FilterGraph::escapeDrawnText(value), asText);
    QCOMPARE(FilterGraph::escapeOptionValue(value), asOption);
}

void FilterGraphTest::awkwardValuesAreDrawnAsSpelt_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << "it's";
    QTest::newRow("colon") << "a:b";
    QTest::newRow("comma") << "a,b";
    QTest::newRow("semicolon") << "a;b";
    QTest::newRow("brackets") << "[b]";
    QTest::newRow("backslash") << R"(back\slash)";
    // If the percent sign were not escaped, %{n} would be replaced by the frame number.
    QTest::newRow("percent") << "50%{n}";
    QTest::newRow("non-ASCII") << "Ünïcødé";
    QTest::newRow("hash and question mark") << "take #2?";
    QTest::newRow("all at once") << R"(x'y:z, a;[b]\c%d é)";
}

void FilterGraphTest::awkwardValuesAreDrawnAsSpelt()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    MediaFixtures::SourceRecipe clip;
    clip.fileName = name + ".mov";
    // At 5 frames a second this makes two frames, of which the first is compared.
    clip.durationSeconds = 0.4;
    clip.rate = "5";
    clip.size = sourceSize;
    clip.picture = "color=c=black";
    // The name also goes in as the date tag, so one clip tests the same characters on both the
    // name line and the date line.
    clip.tags = {{"modification_date", name}};
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());

    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    // The probe returns a variant. get_if gives null when it holds something other than metadata,
    // so the pointer is checked before it is used.
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    // Settles that the tag came through the container unchanged; otherwise a difference in the
    // pixels could not be blamed on the escaping.
    QCOMPARE(meta->fileDate, name);

    const QString proxy = dir.filePath("proxy.mp4");
    const PlanRunner::Outcome result = PlanRunner::encode(source, *meta, QualityPreset::tiny, true, proxy);
    QVERIFY2(result.success, qPrintable(result.tail));

    const QByteArray drawn = MediaFixtures::grayFrames(proxy, QRect(0, 0, proxyWidth, proxyHeight), {0});
    const QByteArray reference = referenceFrame(dir.path(), source, clip.fileName, name);
    // Both frames must have 480 * 270 = 129600 bytes, or the row offsets below would cut short
    // pieces that compare as if they were rows.
    QCOMPARE(drawn.size(), qsizetype(proxyWidth * proxyHeight));
    QCOMPARE(reference.size(), drawn.size());
    // Encoding blurs a few edge pixels; a different text differs in hundreds.
    const OverlayBlock block = tinyBlock(name);
    for (const QRect& box : {block.name.backing, block.date.backing}) {
        const QByteArray drawnRows = rows(drawn, box);
        // More than 30 pixels must differ from black. Without this, a line missing from both
        // frames would count as a match.
        QVERIFY(MediaFixtures::differingPixels(drawnRows, QByteArray(drawnRows.size(), '\0')) > 30);
        QVERIFY(MediaFixtures::differingPixels(drawnRows, rows(reference, box)) < 20);
    }
}

void FilterGraphTest::awkwardFontPathStillWorks()
{
    QTemporaryDir dir;
    // The folder's name holds a quote, a colon, a space, brackets and a backslash, and is created
    // for real so that ffmpeg has to find the font through the escaped path.
    const QString fontDir = dir.filePath(R"(font's: [dir]\x)");
    QVERIFY(QDir().mkpath(fontDir));
    const QString font = fontDir + "/mono.ttf";
    QVERIFY(QFile::copy(FFmpegLocator::overlayFontPath(), font));

    MediaFixtures::SourceRecipe clip;
    clip.durationSeconds = 0.2;
    clip.size = sourceSize;
    clip.picture = "color=c=black";
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());

    // The same graph with the font at its usual place and at the awkward one.
    QList<QByteArray> frames;
    for (const QString& fontPath : {FFmpegLocator::overlayFontPath(), font}) {
        const QString graph = FilterGraph::build({"clip.mov", "01:00:00:00", 0.0, {10, 1}, "2024-05-01"},
                                                 {0, sourceSize, 0, 0.0}, proxyFormatFor(QualityPreset::tiny), true,
                                                 fontPath);
        // The number of frames collected so far names the output, out0.mp4 and then out1.mp4, so
        // the second encode does not write over the first.
        const QString output = dir.filePath(QString("out%1.mp4").arg(frames.size()));
        QVERIFY(MediaFixtures::runTool(
            "ffmpeg", EncoderArguments::singlePass({source, graph, 0, proxyFormatFor(QualityPreset::tiny), "source"},
                                                   "01:00:00:00", output)));
        frames << MediaFixtures::grayFrames(output, QRect(0, 0, proxyWidth, proxyHeight), {0});
    }
    // Rules out two failed reads, whose empty results would be equal.
    QCOMPARE(frames[1].size(), qsizetype(proxyWidth * proxyHeight));
    // The frames must be identical to the byte, with no allowance for blur: the font's content,
    // the source and the encoder settings are the same in both runs.
    QCOMPARE(frames[1], frames[0]);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    FilterGraphTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filtergraph.moc"
