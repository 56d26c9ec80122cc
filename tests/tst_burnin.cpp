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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(QualityPreset)

namespace {

const QString startTimecode = QStringLiteral("10:23:45:18");
const QString digits = QStringLiteral("0123456789:");

OverlayBlock blockFor(const QSize& frame, QualityPreset preset, const QString& srcTC, const QString& elapsedTC,
                      const QString& date)
{
    return OverlayLayout::place(frame, presetFacts(preset).overlay, srcTC, elapsedTC, "FILE DATE  " + date);
}

QRect nameBox(const OverlayBlock& block, const FittedName& name)
{
    return OverlayLayout::backing(block.right - name.width, name.width, block.name.baseline, name.size,
                                  block.name.borderWidth, true);
}

QSize videoSize(const QString& path)
{
    const QStringList size = MediaFixtures::probeEntry(path, "stream=width,height", "v:0").split('\n');
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

// The proxy of a source made for the case, encoded by the engine.
QString encodedProxy(const QString& dir, const MediaFixtures::SourceSpec& clip, QualityPreset preset,
                     std::optional<ProbedMetadata>* meta = nullptr)
{
    const QString source = MediaFixtures::makeSource(dir, clip);
    if (source.isEmpty())
        return QString();
    const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
    const ProbedMetadata* probed = std::get_if<ProbedMetadata>(&probeResult);
    if (!probed)
        return QString();
    if (meta)
        *meta = *probed;
    const QString proxy = dir + "/" + clip.fileName + "_proxy.mp4";
    const PlanRunner::Outcome result = PlanRunner::encode(source, *probed, preset, true, proxy);
    if (!result.success)
        std::fprintf(stderr, "%s\n", qPrintable(result.tail));
    return result.success ? proxy : QString();
}

// One frame of a black picture of this size through the graph, in grey.
QByteArray rendered(const QString& graph, const QSize& size)
{
    QByteArray frame;
    const QString picture = QString("color=c=black:s=%1x%2").arg(size.width()).arg(size.height());
    MediaFixtures::runTool("ffmpeg",
                           {"-v", "error", "-f", "lavfi", "-i", picture, "-filter_complex", graph + "[v]", "-map",
                            "[v]", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                           &frame);
    return frame;
}

QByteArray rows(const QByteArray& frame, int width, const QRect& box)
{
    return frame.mid(qsizetype(box.y()) * width, qsizetype(box.height()) * width);
}

// The bounds of the bright pixels in region.
QRect ink(const QByteArray& frame, int width, const QRect& region)
{
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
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

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// drawtext straight from a text file, where no escaping or reordering is involved.
QString drawnFromFile(const QString& font, const QString& file, int left, int baseline, int size, int border)
{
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
    QStringList drawn;
    for (const NameRun& run : runs) {
        const QString file = QString("%1/run%2.txt").arg(dir).arg(drawn.size());
        if (!writeText(file, run.text))
            return QByteArray();
        drawn << drawnFromFile(run.fontPath, file, run.left, block.name.baseline, size, block.name.borderWidth);
    }
    return rendered("[0:v:0]" + drawn.join(','), frame);
}

} // namespace

// The burned-in text as a viewer sees it on real proxies: read back with
// tesseract, and compared with the same text drawn directly by its fonts.
class BurnInTest : public QObject {
    Q_OBJECT

private slots:
    void countersAndNameReadBack_data();
    void countersAndNameReadBack();
    void namesInOtherScriptsShowTheirLetters_data();
    void namesInOtherScriptsShowTheirLetters();
    void controlCharactersStayOnTheNameLine();
    void landscapeKeepsItsFormerPositions_data();
    void landscapeKeepsItsFormerPositions();
    void clipElapsedIsEachFramesTime();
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

void BurnInTest::countersAndNameReadBack()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, source);
    QFETCH(int, rotation);
    QFETCH(QSize, proxy);

    // White is the hardest picture for white text.
    QTemporaryDir dir;
    MediaFixtures::SourceSpec clip;
    clip.fileName = "Harbour_interview_take3.mov";
    clip.size = source;
    clip.rate = "25";
    clip.durationSeconds = 0.08;
    clip.picture = "color=c=white";
    clip.timecode = startTimecode;
    clip.rotation = rotation;
    const QString path = encodedProxy(dir.path(), clip, preset);
    QVERIFY(!path.isEmpty());
    QCOMPARE(videoSize(path), proxy);

    // The second frame: the counters have moved on by one.
    const OverlayBlock block = blockFor(proxy, preset, startTimecode, FilterGraph::elapsedShape(), "unavailable");
    QCOMPARE(TextReading::readLine(path, 1, block.sourceCounter.backing, digits), "10:23:45:19");
    QCOMPARE(TextReading::readLine(path, 1, block.elapsedCounter.backing, digits + "."), "00:00:00.040");
    const FittedName name = NameLine::fit(clip.fileName, block, FFmpegLocator::overlayFontPath());
    QCOMPARE(name.text, clip.fileName);
    const QString nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    QCOMPARE(TextReading::readLine(path, 1, nameBox(block, name), nameCharacters), clip.fileName);
}

void BurnInTest::namesInOtherScriptsShowTheirLetters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("Japanese") << "会議の記録.mov" << "会議の記録.mov";
    QTest::newRow("Hebrew") << "\u05e9\u05dc\u05d5\u05dd.mov" << "mov.\u05dd\u05d5\u05dc\u05e9";
    QTest::newRow("emoji") << "\U0001f3ac\U0001f600 take.mov" << "\U0001f3ac\U0001f600 take.mov";
}

void BurnInTest::namesInOtherScriptsShowTheirLetters()
{
    QFETCH(QString, name);
    QFETCH(QString, drawn);

    QTemporaryDir dir;
    MediaFixtures::SourceSpec clip;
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
    QCOMPARE(proxyRows.size(), qsizetype(box.height() * 480));
    QCOMPARE(sameFonts.size(), proxyRows.size());
    QCOMPARE(boxes.size(), proxyRows.size());
    const qsizetype fromSameFonts = MediaFixtures::differingPixels(proxyRows, sameFonts);
    const qsizetype fromBoxes = MediaFixtures::differingPixels(proxyRows, boxes);
    QVERIFY2(fromSameFonts < 20, qPrintable(QString::number(fromSameFonts)));
    QVERIFY2(fromBoxes > 100, qPrintable(QString::number(fromBoxes)));
}

void BurnInTest::controlCharactersStayOnTheNameLine()
{
    QTemporaryDir dir;
    const QSize frame(480, 270);
    QList<QByteArray> frames;
    for (const QString& name : {QString("line\nfeed\ttab.mov"), QString("linexfeedxtab.mov")}) {
        QVERIFY(QDir().mkpath(dir.filePath(QString::number(frames.size()))));
        MediaFixtures::SourceSpec clip;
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
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, below), rows(frames[1], 480, below)) < 10);
    // On it, the marks stand where the characters were.
    QCOMPARE(fitted.runs.size(), 1);
    const NameRun marked{FFmpegLocator::overlayFontPath(), "line\u21b5feed\u21e5tab.mov", fitted.runs.first().left, 0};
    const QByteArray reference = referenceNameLine(dir.path(), frame, block, {marked}, fitted.size);
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, box), rows(reference, 480, box)) < 20);
    QVERIFY(MediaFixtures::differingPixels(rows(frames[0], 480, box), rows(frames[1], 480, box)) > 30);
}

void BurnInTest::landscapeKeepsItsFormerPositions_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QSize>("frame");
    for (const QualityPreset preset : QualityPresets::all()) {
        const int width = presetFacts(preset).width;
        const QString name = QualityPresets::rawValue(preset);
        QTest::addRow("%s, 16:9", qPrintable(name)) << preset << ProxyFrame::size({1920, 1080}, width);
        QTest::addRow("%s, 4:3", qPrintable(name)) << preset << ProxyFrame::size({1440, 1080}, width);
    }
}

void BurnInTest::landscapeKeepsItsFormerPositions()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, frame);

    // The six lines as they were drawn before, by fractions of the frame:
    // what each shows, then its place in the regular and the compact layout.
    struct FormerLine {
        QString shows;
        bool rightAligned;
        QString regular;
        QString compact;
        double regularDivisor;
        double compactDivisor;
    };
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
        former << "drawtext=fontfile='" + FFmpegLocator::overlayFontPath() + "':fontcolor=white:bordercolor=black:"
                + line.shows + (line.rightAligned ? (compact ? ":x=w-tw-w*0.012" : ":x=w-tw-w*0.0234375") : "") + ":"
                + (compact ? line.compact : line.regular);
    }
    const QString graph =
        FilterGraph::videoPart({"A001_C002.mov", "01:00:00:00", 0.0, "25", "2024-05-01 14:03:22"}, {0, frame, 0, 0.0},
                               proxyFormatFor(preset), true, FFmpegLocator::overlayFontPath());
    const QByteArray now = rendered(graph.chopped(QStringLiteral("[v]").size()), frame);
    const QByteArray before = rendered("[0:v:0]" + former.join(','), frame);
    QCOMPARE(now.size(), qsizetype(frame.width() * frame.height()));
    QCOMPARE(before.size(), now.size());

    const QList<OverlayLine> lines =
        blockFor(frame, preset, "01:00:00:00", FilterGraph::elapsedShape(), "2024-05-01 14:03:22").lines();
    bool elapsedLabelGaveWay = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect region = lines[i].backing.adjusted(-4, -4, 4, 4) & QRect(QPoint(0, 0), frame);
        const QRect inkNow = ink(now, frame.width(), region);
        const QRect inkBefore = ink(before, frame.width(), region);
        const QString where = QString("line %1: %2 before, %3 now").arg(i).arg(describe(inkBefore), describe(inkNow));
        const bool rightAligned = formerLines[i].rightAligned;
        QVERIFY2(std::abs(inkNow.top() - inkBefore.top()) <= 2, qPrintable(where));
        // CLIP ELAPSED's counter is one character longer than a timecode: on a
        // narrow frame its label gives way by up to that character.
        const int givesWay = i == 3 ? OverlayFontMetrics::textWidth(lines[i].size, 1) : 0;
        const int moved = rightAligned ? inkNow.right() - inkBefore.right() : inkNow.left() - inkBefore.left();
        QVERIFY2(moved <= 2 && moved >= -2 - givesWay, qPrintable(where));
        // Where the label gave way, each of the two measures the other's ink too.
        if (i == 3)
            elapsedLabelGaveWay = moved < -2;
        if (elapsedLabelGaveWay && (i == 3 || i == 4))
            continue;
        // Lines that were under the readable size have grown; the others kept theirs.
        const double divisor = compact ? formerLines[i].compactDivisor : formerLines[i].regularDivisor;
        if (std::lround(frame.height() / divisor) >= OverlayLayout::minimumSize) {
            QVERIFY2(std::abs(inkNow.width() - inkBefore.width()) <= 2, qPrintable(where));
            QVERIFY2(std::abs(inkNow.height() - inkBefore.height()) <= 2, qPrintable(where));
        }
    }
}

void BurnInTest::clipElapsedIsEachFramesTime()
{
    QTemporaryDir dir;
    MediaFixtures::SourceSpec clip;
    clip.size = {480, 270};
    clip.rate = "24000/1001";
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
    QCOMPARE(plan.steps.size(), 2);
    QCOMPARE(plan.steps[1].firstFrame, qint64(48));
    const PlanRunner::Outcome outcome = PlanRunner::run(plan, proxy);
    QVERIFY2(outcome.success, qPrintable(outcome.tail));

    // Frame n of 23.976 starts n * 1001/24000 s in: true time, where a count
    // of 24 labels a second would read 00:00:01:23, 00:00:02:00 and 00:00:03:19.
    const OverlayBlock block = blockFor({480, 270}, QualityPreset::tiny, meta->tc, FilterGraph::elapsedShape(),
                                        meta->fileDate);
    for (const auto& [frame, expected] : QList<std::pair<int, QString>>{{0, "00:00:00.000"},
                                                                       {47, "00:00:01.960"},
                                                                       {48, "00:00:02.002"},
                                                                       {91, "00:00:03.795"}}) {
        QCOMPARE(TextReading::readLine(proxy, frame, block.elapsedCounter.backing, digits + "."), expected);
    }
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // Tests run side by side; one thread for each tesseract is plenty.
    qputenv("OMP_THREAD_LIMIT", "1");
    QCoreApplication app(argc, argv);
    BurnInTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_burnin.moc"
