/*
 * Checks where the overlay's text block lands on a proxy frame by calling the layout directly,
 * with no window and no encode. placed() asks for a block with a fixed timecode and elapsed shape,
 * and the tests compare the boxes, baselines and sizes of its lines with each other, with a table
 * of former fractions, or with the block on another frame. Text widths used in those checks come
 * from OverlayFontMetrics, which a test of its own holds against the font file. The frame sizes
 * that ProxyFrame derives from a source are checked here as well.
 */
#include "TestEnvironment.h"

#include "engine/QualityPreset.h"
#include "media/FFmpegLocator.h"
#include "media/FilterGraph.h"
#include "media/GlyphMetrics.h"
#include "media/OverlayFontMetrics.h"
#include "media/OverlayLayout.h"
#include "media/ProxyFrame.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(QualityPreset)

namespace {

const QString timecode = QStringLiteral("01:00:00:00");
const QString dateLine = QStringLiteral("FILE DATE  2024-05-01 14:03:22");

OverlayBlock placed(const QSize& frame, QualityPreset preset, const QString& date = dateLine)
{
    return OverlayLayout::place(frame, presetFacts(preset).overlay, timecode, FilterGraph::elapsedShape(), date);
}

QString describe(const QRect& rect)
{
    return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The top of a line's capitals, which is where drawtext used to put it.
int capTop(const OverlayLine& line)
{
    return line.baseline - OverlayFontMetrics::pixels(OverlayFontMetrics::capTop, line.size, false);
}

// The width depends only on the font size and the number of characters, so every glyph is taken to
// be equally wide. The result is left plus width, which lies one pixel past the text.
int rightEdge(const OverlayLine& line)
{
    return line.left + OverlayFontMetrics::textWidth(line.size, int(line.text.size()));
}

// How the block was placed before it followed the frame's shape: every
// fraction of the frame's width or height, for a landscape frame.
struct FormerLine {
    double x;
    double top;
    // The font size is the frame's height divided by this and rounded: a height of 540 over 29
    // gives 18.6, so 19. formerSize() then holds it at the minimum or above.
    double sizeDivisor;
};
struct FormerBlock {
    double margin;
    FormerLine sourceLabel;
    FormerLine elapsedLabel;
    // Name, the two counters and the date, right-aligned.
    QList<FormerLine> rightAligned;
};

// Worked for a 960x540 frame: the source label starts at 0.609375 x 960 = 585 with its capitals at
// 0.1 x 540 = 54, and the margin of 22.5 puts the right edge at 937.5. Right-aligned entries leave
// x at 0, as nothing reads it.
const FormerBlock formerRegular{0.0234375,
                                {0.609375, 0.1, 29},
                                {0.609375, 0.152778, 29},
                                {{0, 0.041667, 26}, {0, 0.1, 29}, {0, 0.152778, 29}, {0, 0.201389, 46}}};
const FormerBlock formerCompact{
    0.012, {0.44, 0.11, 19}, {0.36, 0.19, 19}, {{0, 0.03, 17}, {0, 0.11, 19}, {0, 0.19, 19}, {0, 0.28, 24}}};

} // namespace

// The block's layout as a pure function of the frame: where every line goes,
// on frames of every shape.
class OverlayLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void staysInsideAndNeverOverlaps_data();
    void staysInsideAndNeverOverlaps();
    void landscapeKeepsItsFormerPlaces_data();
    void landscapeKeepsItsFormerPlaces();
    void otherShapesGetTheNearestLandscapeBlock_data();
    void otherShapesGetTheNearestLandscapeBlock();
    void aLongDateIsCut();
    void proxyFrameSize_data();
    void proxyFrameSize();
    void fontMetricsAreTheFontsOwn();
};

void OverlayLayoutTest::staysInsideAndNeverOverlaps_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QSize>("frame");
    const QList<QPair<const char*, QSize>> frames = {
        {"16:9", {960, 540}},          {"4:3", {960, 720}},          {"16:9 smaller", {720, 406}},
        {"4:3 smaller", {720, 540}},   {"16:9 tiny", {480, 270}},    {"4:3 tiny", {480, 360}},
        {"phone portrait", {960, 1706}}, {"portrait tiny", {480, 853}}, {"portrait smaller", {720, 1280}},
        {"square", {960, 960}},        {"square tiny", {480, 480}},  {"5:4", {720, 576}},
        {"scope", {960, 402}},         {"very wide", {960, 200}},    {"very tall", {480, 2400}},
        {"small source", {640, 360}},  {"smaller source", {320, 180}}, {"thumbnail", {160, 90}},
        {"postage stamp", {96, 54}},   {"tall thumbnail", {90, 160}},
    };
    for (const QualityPreset preset : QualityPresets::all()) {
        for (const auto& [name, frame] : frames) {
            QTest::addRow("%s, %s", qPrintable(QualityPresets::rawValue(preset)), name) << preset << frame;
        }
    }
}

void OverlayLayoutTest::staysInsideAndNeverOverlaps()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, frame);

    const OverlayBlock block = placed(frame, preset);
    const QList<OverlayLine> lines = block.lines();
    const QRect picture(QPoint(0, 0), frame);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect& box = lines[i].backing;
        QVERIFY2(picture.contains(box), qPrintable(QString("line %1 at %2").arg(i).arg(describe(box))));
        // Starting at i + 1 compares each pair once and never a box with itself.
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            QVERIFY2(!box.intersects(lines[j].backing),
                     qPrintable(QString("lines %1 and %2: %3 and %4")
                                    .arg(i)
                                    .arg(j)
                                    .arg(describe(box), describe(lines[j].backing))));
        }
        // Only frames too small to hold the block at the readable size go under it.
        if (frame.width() >= 200 && frame.height() >= 130)
            QVERIFY2(lines[i].size >= OverlayLayout::minimumSize, qPrintable(QString::number(lines[i].size)));
    }
    // The glyphs of the fixed lines lie inside their boxes.
    for (const OverlayLine& line : lines.mid(1)) {
        QVERIFY(line.backing.left() <= line.left);
        // QRect::right() is the last pixel inside the box, while rightEdge() is one past the text,
        // so this asks for at least one spare pixel on the right.
        QVERIFY(line.backing.right() >= rightEdge(line));
    }
    // placed() passes no text for the name, so there are no glyphs to measure; what is checked is
    // that it has some room before the right edge.
    QVERIFY(block.name.left < block.right);
}

void OverlayLayoutTest::landscapeKeepsItsFormerPlaces_data()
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

void OverlayLayoutTest::landscapeKeepsItsFormerPlaces()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, frame);

    const FormerBlock& former = preset == QualityPreset::tiny ? formerCompact : formerRegular;
    const OverlayBlock block = placed(frame, preset);
    const double w = frame.width();
    const double h = frame.height();
    const auto near = [](int actual, double expected) { return std::abs(actual - expected) <= 2; };
    const auto formerSize = [&](const FormerLine& line) {
        return std::max(OverlayLayout::minimumSize, int(std::lround(h / line.sizeDivisor)));
    };

    for (const auto& [line, formerLine] : {std::pair{block.sourceLabel, former.sourceLabel},
                                           std::pair{block.elapsedLabel, former.elapsedLabel}}) {
        // CLIP ELAPSED's counter is one character longer than a timecode: on a
        // narrow frame its label gives way by up to that character.
        const int givesWay = line.text == block.elapsedLabel.text ? OverlayFontMetrics::textWidth(line.size, 1) : 0;
        const double formerLeft = std::trunc(formerLine.x * w);
        // Passes at the old place give or take two pixels, or further left by up to givesWay. If a
        // character were 9 pixels wide and the old place 345, anything from 334 to 347 would do.
        // For the source label givesWay is 0, which leaves only the two pixels.
        QVERIFY2(near(line.left, formerLeft) || (line.left <= formerLeft && line.left >= formerLeft - givesWay - 2),
                 qPrintable(QString::number(line.left)));
        QVERIFY(near(capTop(line), std::trunc(formerLine.top * h)));
        QCOMPARE(line.size, formerSize(formerLine));
    }
    // Same order as FormerBlock::rightAligned, which is matched by index; reordering one list
    // alone would compare a line with another's place.
    const QList<OverlayLine> rightAligned = {block.name, block.sourceCounter, block.elapsedCounter, block.date};
    const double formerRight = w - former.margin * w;
    QVERIFY(near(block.right, formerRight));
    for (qsizetype i = 0; i < rightAligned.size(); ++i) {
        QVERIFY2(near(capTop(rightAligned[i]), std::trunc(former.rightAligned[i].top * h)),
                 qPrintable(QString("line %1: %2").arg(i).arg(capTop(rightAligned[i]))));
        QCOMPARE(rightAligned[i].size, formerSize(former.rightAligned[i]));
        if (i > 0)
            QCOMPARE(rightEdge(rightAligned[i]), block.right);
    }
}

void OverlayLayoutTest::otherShapesGetTheNearestLandscapeBlock_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("landscape");
    // The shorter side picks the reference: frames narrower than 4:3 are held against the 4:3
    // frame with the same shorter side, those wider than 16:9 against the 16:9 one. So 960x1706
    // goes with 1280x960, and 960x360 with 640x360.
    for (const QualityPreset preset : QualityPresets::all()) {
        const QString name = QualityPresets::rawValue(preset);
        QTest::addRow("%s, portrait", qPrintable(name)) << preset << QSize(960, 1706) << QSize(1280, 960);
        QTest::addRow("%s, square", qPrintable(name)) << preset << QSize(480, 480) << QSize(640, 480);
        QTest::addRow("%s, wider than 16:9", qPrintable(name)) << preset << QSize(960, 360) << QSize(640, 360);
    }
}

void OverlayLayoutTest::otherShapesGetTheNearestLandscapeBlock()
{
    QFETCH(QualityPreset, preset);
    QFETCH(QSize, frame);
    QFETCH(QSize, landscape);

    // The same block as on the landscape frame of the same shorter side, against the right edge.
    const QList<OverlayLine> lines = placed(frame, preset).lines();
    const QList<OverlayLine> expected = placed(landscape, preset).lines();
    // Negative where the frame is the narrower one: 960 - 1280 moves the portrait block 320 pixels
    // left, while 960 - 640 moves the wide one 320 right.
    const int shift = frame.width() - landscape.width();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].size, expected[i].size);
        QCOMPARE(lines[i].baseline, expected[i].baseline);
        QCOMPARE(lines[i].backing.right(), expected[i].backing.right() + shift);
        // The name comes first in lines(), and only its right edge is held to the reference; the
        // other boxes must match whole.
        if (i > 0)
            QCOMPARE(lines[i].backing, expected[i].backing.translated(shift, 0));
    }
}

void OverlayLayoutTest::aLongDateIsCut()
{
    const QString longDate = "FILE DATE  " + QString(200, 'x');
    const OverlayBlock block = placed({480, 270}, QualityPreset::tiny, longDate);
    QVERIFY(block.date.text.startsWith("FILE DATE  xxx"));
    // The mark of the cut has to be the single ellipsis character, which takes one character's
    // width where three dots would take three.
    QVERIFY(block.date.text.endsWith(QChar(0x2026)));
    QVERIFY(block.date.left >= block.name.left);
    QCOMPARE(rightEdge(block.date), block.right);
}

void OverlayLayoutTest::proxyFrameSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("presetWidth");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("1080p") << QSize(1920, 1080) << 960 << QSize(960, 540);
    QTest::newRow("1080p at tiny") << QSize(1920, 1080) << 480 << QSize(480, 270);
    // Heights go to the nearest even number: 1920 x 960 / 1080 is 1706.7, giving 1706.
    QTest::newRow("phone portrait") << QSize(1080, 1920) << 960 << QSize(960, 1706);
    // 2160 x 720 / 4096 is 379.7, and 380 is the nearest even number, so the height is not simply
    // cut down to one.
    QTest::newRow("DCI 4K") << QSize(4096, 2160) << 720 << QSize(720, 380);
    QTest::newRow("narrower than the preset keeps its width") << QSize(640, 360) << 960 << QSize(640, 360);
    QTest::newRow("odd width made even") << QSize(641, 361) << 960 << QSize(640, 360);
    QTest::newRow("exactly the preset's width") << QSize(720, 576) << 720 << QSize(720, 576);
    // A default QSize is -1 by -1, which has no shape to keep, so the result is that of 16:9: 720
    // x 9 / 16 is 405, halfway between two even numbers, and goes up to 406.
    QTest::newRow("unknown size") << QSize() << 720 << QSize(720, 406);
}

void OverlayLayoutTest::proxyFrameSize()
{
    QFETCH(QSize, source);
    QFETCH(int, presetWidth);
    QFETCH(QSize, expected);
    QCOMPARE(ProxyFrame::size(source, presetWidth), expected);
}

void OverlayLayoutTest::fontMetricsAreTheFontsOwn()
{
    // Every width the layout works out is the one drawtext gets from the font.
    GlyphMetrics metrics;
    // textWidth() gets only a size and a count, so this mixes letters, digits and punctuation: a
    // font with glyphs of unequal width would fail. The 32-bit string makes size() count whole
    // characters.
    const std::u32string text = U"SOURCE TC 01:23;45-67_89 lg";
    // Each size is tried on its own, because the rounding of glyph widths can change from one
    // pixel size to the next.
    for (int size = 1; size <= 120; ++size) {
        QCOMPARE(metrics.width(FFmpegLocator::overlayFontPath(), size, text),
                 OverlayFontMetrics::textWidth(size, int(text.size())));
    }
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    OverlayLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overlaylayout.moc"
