#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/EncoderArguments.h"
#include "media/FilterGraph.h"
#include "media/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(QualityPreset)

namespace {

const QString exampleFont = QStringLiteral("/System/Library/Fonts/SFNSMono.ttf");

// standard, burn-in on, A001_C002.mov, 01:00:00:00 and 00:00:00:00 at 30000/1001,
// two audio streams, dated 2024-05-01 14:03:22.
const QString standardExample = QStringLiteral(
    R"([0:v:0]scale=960:-2,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='A001_C002.mov':x=w-tw-w*0.0234375:y=h*0.041667:fontsize=h/26:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='SOURCE TC':x=w*0.609375:y=h*0.1:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':timecode='01\:00\:00\:00':rate=30000/1001:x=w-tw-w*0.0234375:y=h*0.1:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='CLIP ELAPSED':x=w*0.609375:y=h*0.152778:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':timecode='00\:00\:00\:00':rate=30000/1001:x=w-tw-w*0.0234375:y=h*0.152778:fontsize=h/29:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='FILE DATE  2024-05-01 14\:03\:22':x=w-tw-w*0.0234375:y=h*0.201389:fontsize=h/46:fontcolor=white:borderw=1:bordercolor=black[v];[0:a:0][0:a:1]amix=inputs=2:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a])");

// tiny, burn-in on, clip.mxf, 10:00:00:00 and 00:01:30:00 at 25/1, no audio, no date.
const QString tinyExample = QStringLiteral(
    R"([0:v:0]scale=480:-2,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='clip.mxf':x=w-tw-w*0.012:y=h*0.03:fontsize=h/17:fontcolor=white:borderw=2:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='SOURCE TC':x=w*0.44:y=h*0.11:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':timecode='10\:00\:00\:00':rate=25/1:x=w-tw-w*0.012:y=h*0.11:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='CLIP ELAPSED':x=w*0.36:y=h*0.19:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':timecode='00\:01\:30\:00':rate=25/1:x=w-tw-w*0.012:y=h*0.19:fontsize=h/19:fontcolor=white:borderw=1:bordercolor=black,drawtext=fontfile='/System/Library/Fonts/SFNSMono.ttf':text='FILE DATE  unavailable':x=w-tw-w*0.012:y=h*0.28:fontsize=h/24:fontcolor=white:borderw=1:bordercolor=black[v])");

// The proxy of a 160x90 source at tiny is 480x270; these rows hold the file
// name line and the date line of the compact layout, and nothing else.
constexpr int proxyWidth = 480;
constexpr int proxyHeight = 270;
const QRect nameLine(0, 0, proxyWidth, 28);
const QRect dateLine(0, 72, proxyWidth, 28);

QByteArray rows(const QByteArray& frame, const QRect& region)
{
    return frame.mid(region.y() * proxyWidth, region.height() * proxyWidth);
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Frame 0 of the source at tiny with the file name and date lines drawn from
// text files, where no escaping is involved.
QByteArray referenceFrame(const QString& dir, const QString& sourcePath, const QString& name, const QString& date)
{
    const QString nameFile = dir + "/name.txt";
    const QString dateFile = dir + "/date.txt";
    if (!writeText(nameFile, name) || !writeText(dateFile, "FILE DATE  " + date))
        return QByteArray();
    const QString font = "drawtext=fontfile=" + FFmpegLocator::overlayFontPath() + ":expansion=none:fontcolor=white";
    const QString graph = "[0:v:0]scale=480:-2," + font + ":textfile=" + nameFile
        + ":x=w-tw-w*0.012:y=h*0.03:fontsize=h/17:borderw=2:bordercolor=black," + font + ":textfile=" + dateFile
        + ":x=w-tw-w*0.012:y=h*0.28:fontsize=h/24:borderw=1:bordercolor=black";
    QByteArray frame;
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
    void matchesTheWorkedExample();
    void compactLayoutForTiny();
    void regularLayoutAtEachWidth_data();
    void regularLayoutAtEachWidth();
    void withoutBurnIn_data();
    void withoutBurnIn();
    void escaping_data();
    void escaping();

    void awkwardValuesAreDrawnAsSpelt_data();
    void awkwardValuesAreDrawnAsSpelt();
    void awkwardFontPathStillWorks();
};

void FilterGraphTest::matchesTheWorkedExample()
{
    QCOMPARE(FilterGraph::build({"A001_C002.mov", "01:00:00:00", "00:00:00:00", "30000/1001", "2024-05-01 14:03:22"}, 2,
                                proxyFormatFor(QualityPreset::standard), true, exampleFont),
             standardExample);
}

void FilterGraphTest::compactLayoutForTiny()
{
    QCOMPARE(FilterGraph::build({"clip.mxf", "10:00:00:00", "00:01:30:00", "25/1", "unavailable"}, 0,
                                proxyFormatFor(QualityPreset::tiny), true, exampleFont),
             tinyExample);
}

void FilterGraphTest::regularLayoutAtEachWidth_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QString>("scale");
    QTest::newRow("standard") << QualityPreset::standard << "scale=960:-2";
    QTest::newRow("smaller") << QualityPreset::smaller << "scale=720:-2";
}

void FilterGraphTest::regularLayoutAtEachWidth()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QString, scale);
    // The engine draws with the font of its resource folder.
    QString expected = standardExample;
    expected.replace("scale=960:-2", scale).replace(exampleFont, FFmpegLocator::overlayFontPath());
    QCOMPARE(BurnInEngine::buildFilter("A001_C002.mov", "01:00:00:00", "00:00:00:00", "30000/1001", 2,
                                       "2024-05-01 14:03:22", preset, true),
             expected);
}

void FilterGraphTest::withoutBurnIn_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<qint64>("audioCount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tiny, no audio") << QualityPreset::tiny << qint64(0) << "[0:v:0]scale=480:-2[v]";
    QTest::newRow("smaller, one audio stream")
        << QualityPreset::smaller << qint64(1)
        << "[0:v:0]scale=720:-2[v];[0:a:0]amix=inputs=1:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a]";
    QTest::newRow("standard, three audio streams")
        << QualityPreset::standard << qint64(3)
        << "[0:v:0]scale=960:-2[v];[0:a:0][0:a:1][0:a:2]amix=inputs=3:duration=longest:normalize=0,"
           "loudnorm=I=-16:TP=-1.5:LRA=11[a]";
}

void FilterGraphTest::withoutBurnIn()
{
    QFETCH(QualityPreset, preset);
    QFETCH(qint64, audioCount);
    QFETCH(QString, expected);
    QCOMPARE(BurnInEngine::buildFilter("it's: 50%.mov", "01:00:00:00", "00:00:00:00", "25/1", audioCount, "unavailable",
                                       preset, false),
             expected);
}

void FilterGraphTest::escaping_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("asText");
    QTest::addColumn<QString>("asOption");

    QTest::newRow("plain name") << "A001_C002 take-2.mov" << "A001_C002 take-2.mov" << "A001_C002 take-2.mov";
    QTest::newRow("timecode") << "01:00:00:00" << R"(01\:00\:00\:00)" << R"(01\:00\:00\:00)";
    QTest::newRow("date") << "2024-05-01 14:03:22" << R"(2024-05-01 14\:03\:22)" << R"(2024-05-01 14\:03\:22)";
    QTest::newRow("quote") << "it's.mov" << R"(it\'\''s.mov)" << R"(it\'\''s.mov)";
    QTest::newRow("backslash") << R"(a\b.mov)" << R"(a\\\\b.mov)" << R"(a\\b.mov)";
    QTest::newRow("percent") << "50%.mov" << R"(50\\%.mov)" << "50%.mov";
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
    QTest::newRow("percent") << "50%{n}";
    QTest::newRow("non-ASCII") << "Ünïcødé";
    QTest::newRow("hash and question mark") << "take #2?";
    QTest::newRow("all at once") << R"(x'y:z, a;[b]\c%d é)";
}

void FilterGraphTest::awkwardValuesAreDrawnAsSpelt()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    MediaFixtures::SourceSpec clip;
    clip.fileName = name + ".mov";
    clip.durationSeconds = 0.4;
    clip.rate = "5";
    clip.picture = "color=c=black";
    clip.tags = {{"modification_date", name}};
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());

    const QUrl sourceUrl = QUrl::fromLocalFile(source);
    const std::optional<ProbedMetadata> meta = BurnInEngine::probe(sourceUrl);
    QVERIFY(meta);
    QCOMPARE(meta->fileDate, name);

    const QString proxy = dir.filePath("proxy.mp4");
    const PlanRunner::Outcome result = PlanRunner::encode(source, *meta, QualityPreset::tiny, true, proxy);
    QVERIFY2(result.success, qPrintable(result.tail));

    const QByteArray drawn = MediaFixtures::grayFrames(proxy, QRect(0, 0, proxyWidth, proxyHeight), {0});
    const QByteArray reference = referenceFrame(dir.path(), source, clip.fileName, name);
    QCOMPARE(drawn.size(), qsizetype(proxyWidth * proxyHeight));
    QCOMPARE(reference.size(), drawn.size());
    // Encoding blurs a few edge pixels; a different text differs in hundreds.
    QVERIFY(MediaFixtures::differingPixels(rows(drawn, nameLine), rows(reference, nameLine)) < 20);
    QVERIFY(MediaFixtures::differingPixels(rows(drawn, dateLine), rows(reference, dateLine)) < 20);
}

void FilterGraphTest::awkwardFontPathStillWorks()
{
    QTemporaryDir dir;
    const QString fontDir = dir.filePath(R"(font's: [dir]\x)");
    QVERIFY(QDir().mkpath(fontDir));
    const QString font = fontDir + "/mono.ttf";
    QVERIFY(QFile::copy(FFmpegLocator::overlayFontPath(), font));

    MediaFixtures::SourceSpec clip;
    clip.durationSeconds = 0.2;
    clip.picture = "color=c=black";
    const QString source = MediaFixtures::makeSource(dir.path(), clip);
    QVERIFY(!source.isEmpty());

    // The same graph with the font at its usual place and at the awkward one.
    QList<QByteArray> frames;
    for (const QString& fontPath : {FFmpegLocator::overlayFontPath(), font}) {
        const QString graph = FilterGraph::build({"clip.mov", "01:00:00:00", "00:00:00:00", "10/1", "2024-05-01"}, 0,
                                                 proxyFormatFor(QualityPreset::tiny), true, fontPath);
        const QString output = dir.filePath(QString("out%1.mp4").arg(frames.size()));
        QVERIFY(MediaFixtures::runTool(
            "ffmpeg", EncoderArguments::singlePass({source, graph, 0, proxyFormatFor(QualityPreset::tiny)},
                                                   "01:00:00:00", output)));
        frames << MediaFixtures::grayFrames(output, QRect(0, 0, proxyWidth, proxyHeight), {0});
    }
    QCOMPARE(frames[1].size(), qsizetype(proxyWidth * proxyHeight));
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
