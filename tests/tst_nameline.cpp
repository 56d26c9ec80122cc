/*
 * Checks how a file name is turned into the line drawn over the picture, first step by step and
 * then as a whole. Two table-driven tests feed strings to DrawnText: control characters become
 * visible marks, and a line is put into the order in which it is drawn from left to right. The
 * others hand a name, a block laid out for a 480 by 270 frame and the overlay font to
 * NameLine::fit, then hold the size, text and runs it returns against the block's edges. Expected
 * widths come from real font metrics, not from fixed pixel counts.
 */
#include "TestEnvironment.h"

#include "engine/QualityPreset.h"
#include "media/FilterGraph.h"
#include "media/DrawnText.h"
#include "media/FFmpegLocator.h"
#include "media/GlyphMetrics.h"
#include "media/NameLine.h"
#include "media/OverlayLayout.h"

#include <QTest>

namespace {

const QChar ellipsis(0x2026);

// The frame is small enough that a name of some 200 characters has to be cut, while one of
// ordinary length still fits.
OverlayBlock tinyBlock()
{
    return OverlayLayout::place({480, 270}, presetFacts(QualityPreset::tiny).overlay, "01:00:00:00",
                                FilterGraph::elapsedShape(), "FILE DATE  unavailable");
}

// Runs are listed from left to right as drawn, so for Hebrew or Arabic the result differs from the
// reading order of the name.
QString joined(const QList<NameRun>& runs)
{
    QString text;
    for (const NameRun& run : runs)
        text += run.text;
    return text;
}

// The name ends at the block's right edge and may grow leftwards as far as name.left.
int maxWidth(const OverlayBlock& block)
{
    return block.right - block.name.left;
}

} // namespace

// How a file name becomes the name line: visible, in reading order, in fonts
// that hold it, fitted to the frame.
class NameLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test fills a table from the slot ending in _data, then runs the slot of the same name
    // once per row.
    void controlCharactersBecomeMarks_data();
    void controlCharactersBecomeMarks();
    void drawingOrder_data();
    void drawingOrder();

    void aNameThatFitsKeepsItsSizeAndFont();
    void aLongNameGetsSmallerType();
    void aVeryLongNameLosesItsMiddle_data();
    void aVeryLongNameLosesItsMiddle();
    void otherScriptsGetFontsThatHoldThem_data();
    void otherScriptsGetFontsThatHoldThem();
    void characterNoFontHoldsIsReplaced();
};

void NameLineTest::controlCharactersBecomeMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line feed") << "a\nb.mov" << "a\u21b5b.mov";
    // Each of the two characters gets its own mark; the pair is not merged into one line break.
    QTest::newRow("carriage return and line feed") << "a\r\nb" << "a\u21b5\u21b5b";
    QTest::newRow("tab") << "a\tb" << "a\u21e5b";
    // The literals are split because \x takes in every hex digit that follows: "\x01b" would be
    // the one character 0x1b. The marks are U+2400 plus the code, so 0x1b gives U+241B.
    QTest::newRow("other C0 controls") << QString("a\x01" "b\x1b" "c") << "a\u2401b\u241bc";
    QTest::newRow("delete") << "a\x7f" "b" << "a\u2421b";
    QTest::newRow("next line and separators") << "a\u0085b\u2028c\u2029d" << "a\u21b5b\u21b5c\u21b5d";
    // Unicode has no control pictures for the C1 range, so the replacement character stands in.
    QTest::newRow("other C1 control") << "a\u009bb" << "a\ufffdb";
    QTest::newRow("decomposed accent composed") << "Cafe\u0301.mov" << "Caf\u00e9.mov";
    QTest::newRow("plain name unchanged") << "A001_C002 take-2.mov" << "A001_C002 take-2.mov";
}

void NameLineTest::controlCharactersBecomeMarks()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(DrawnText::visible(name), shown);
}

void NameLineTest::drawingOrder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("left to right") << "A001_C002.mov" << "A001_C002.mov";
    // A Hebrew name reads from the right: its extension ends up on the left.
    QTest::newRow("Hebrew name") << "\u05e9\u05dc\u05d5\u05dd.mov" << "mov.\u05dd\u05d5\u05dc\u05e9";
    // The first strong letter sets the direction of the line. Here it is the Latin A, so only the
    // Hebrew word is turned round and the extension stays on the right.
    QTest::newRow("Hebrew inside a Latin name")
        << "A001_\u05e9\u05dc\u05d5\u05dd.mov" << "A001_\u05dd\u05d5\u05dc\u05e9.mov";
    // Read from the right: alef, an opening bracket, bet, a closing one. Drawn from the left, the
    // closing bracket comes first and is mirrored into "(".
    QTest::newRow("brackets mirrored in a right-to-left line")
        << "\u05d0(\u05d1)" << "(\u05d1)\u05d0";
    // Joined forms: initial seen, the lam-alef ligature, isolated meem.
    QTest::newRow("Arabic letters joined") << "\u0633\u0644\u0627\u0645" << "\ufee1\ufefc\ufeb3";
    QTest::newRow("joiners, marks and selectors left out") << "a\u200db\ufe0f\u200fc\u2066d\u2069" << "abcd";
}

void NameLineTest::drawingOrder()
{
    QFETCH(QString, line);
    QFETCH(QString, drawn);
    const std::u32string visual = DrawnText::visualOrder(line);
    QCOMPARE(QString::fromUcs4(visual.data(), visual.size()), drawn);
}

void NameLineTest::aNameThatFitsKeepsItsSizeAndFont()
{
    const OverlayBlock block = tinyBlock();
    const FittedName name = NameLine::fit("A001_C002.mov", block, FFmpegLocator::overlayFontPath());
    QCOMPARE(name.size, block.name.size);
    QCOMPARE(name.text, "A001_C002.mov");
    QCOMPARE(name.runs.size(), 1);
    QCOMPARE(name.runs.first().fontPath, FFmpegLocator::overlayFontPath());
    QCOMPARE(name.runs.first().text, "A001_C002.mov");
    // The single run starts where its width makes it end exactly at the right edge.
    QCOMPARE(name.runs.first().left + name.width, block.right);
}

void NameLineTest::aLongNameGetsSmallerType()
{
    const OverlayBlock block = tinyBlock();
    // Wider than the frame at its own size, narrower two sizes down.
    const int advance = GlyphMetrics().width(FFmpegLocator::overlayFontPath(), block.name.size - 2, U"x");
    // The length counts the extension: with 400 pixels of room and an advance of 9, 400 / 9 gives
    // 44 characters, 40 times x and the four of ".mov". That is 396 pixels if they are all as wide
    // as x.
    const int characters = maxWidth(block) / advance;
    const QString longName = QString(characters - 4, 'x') + ".mov";
    const FittedName name = NameLine::fit(longName, block, FFmpegLocator::overlayFontPath());
    QCOMPARE(name.text, longName);
    // One or two sizes smaller both pass; shrinking further than needed does not.
    QVERIFY(name.size < block.name.size);
    QVERIFY(name.size >= block.name.size - 2);
    QVERIFY(name.width <= maxWidth(block));
    QCOMPARE(name.runs.first().left, block.right - name.width);
}

void NameLineTest::aVeryLongNameLosesItsMiddle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // The length of one whole character of the name's start, in UTF-16 units.
    QTest::addColumn<int>("unit");
    const QString middle(200, 'm');
    // The ending "_take3" is lost with the middle, while the extension survives behind the
    // ellipsis.
    QTest::newRow("camera name") << "A001C002_" + middle + "_take3.MOV" << "A001C002_mmm" << QString(ellipsis) + ".MOV"
                                 << 1;
    QTest::newRow("no extension") << "A001C002_" + middle << "A001C002_mmm" << QString(ellipsis) << 1;
    // If the leading dot counted, the whole name would be its own extension and nothing could be
    // cut from it.
    QTest::newRow("leading dot is no extension") << "." + middle << ".mmm" << QString(ellipsis) << 1;
    // A thumbs-up with a skin tone is one character of two code points: never cut apart.
    QString thumbs;
    // Each thumbs-up takes four UTF-16 units, two surrogate pairs, which is the 4 in the unit
    // column.
    for (int i = 0; i < 80; ++i)
        thumbs += "\U0001f44d\U0001f3fd";
    QTest::newRow("emoji with modifiers") << thumbs + ".mov" << "\U0001f44d\U0001f3fd" << QString(ellipsis) + ".mov"
                                          << 4;
}

void NameLineTest::aVeryLongNameLosesItsMiddle()
{
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, unit);

    const OverlayBlock block = tinyBlock();
    const FittedName fitted = NameLine::fit(name, block, FFmpegLocator::overlayFontPath());
    // Text is dropped only once the type is as small as the block allows.
    QCOMPARE(fitted.size, block.nameMinimumSize);
    QVERIFY2(fitted.text.startsWith(start), qPrintable(fitted.text));
    QVERIFY2(fitted.text.endsWith(end), qPrintable(fitted.text));
    QVERIFY(fitted.width <= maxWidth(block));
    // As much of the start as fits: one more character would not.
    QVERIFY2(fitted.width > maxWidth(block) - 2 * GlyphMetrics().width(fitted.runs.first().fontPath, fitted.size, U"m"),
             qPrintable(QString::number(fitted.width)));
    // What precedes the ellipsis must be whole characters. Ten thumbs with "….mov" make 45 units,
    // and 45 - 5 = 40 divides by 4; a lost skin tone would leave 38, with a remainder of 2.
    QCOMPARE((fitted.text.size() - end.size()) % unit, 0);
    QCOMPARE(joined(fitted.runs).size(), fitted.text.size());
}

void NameLineTest::otherScriptsGetFontsThatHoldThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawn");
    QTest::newRow("Japanese") << "会議の記録.mov" << "会議の記録.mov";
    QTest::newRow("Korean") << "회의록.mov" << "회의록.mov";
    QTest::newRow("Hebrew") << "\u05e9\u05dc\u05d5\u05dd.mov" << "mov.\u05dd\u05d5\u05dc\u05e9";
    QTest::newRow("Arabic") << "\u0633\u0644\u0627\u0645.mov" << "mov.\ufee1\ufefc\ufeb3";
    QTest::newRow("emoji") << "\U0001f3ac\U0001f600 take.mov" << "\U0001f3ac\U0001f600 take.mov";
    QTest::newRow("all at once") << "A001_会議_\U0001f3ac_\u05e9\u05dc\u05d5\u05dd.mov"
                                 << "A001_会議_\U0001f3ac_\u05dd\u05d5\u05dc\u05e9.mov";
}

void NameLineTest::otherScriptsGetFontsThatHoldThem()
{
    QFETCH(QString, name);
    QFETCH(QString, drawn);

    const OverlayBlock block = tinyBlock();
    const FittedName fitted = NameLine::fit(name, block, FFmpegLocator::overlayFontPath());
    // Taking fonts other than the overlay font must not by itself shrink the line.
    QCOMPARE(fitted.size, block.name.size);
    QCOMPARE(joined(fitted.runs), drawn);
    GlyphMetrics metrics;
    // Walks the runs from the left end of the line, adding up widths, to arrive at the right edge.
    int left = block.right - fitted.width;
    for (const NameRun& run : fitted.runs) {
        // Goes by code point, because an emoji is two UTF-16 units and neither half could be
        // looked up in a font.
        for (const char32_t c : run.text.toUcs4())
            QVERIFY2(metrics.covers(run.fontPath, c), qPrintable(run.fontPath + ": " + QString::fromUcs4(&c, 1)));
        QVERIFY(run.width > 0);
        // Stretches follow each other without gaps and end at the block's right edge.
        QCOMPARE(run.left, left);
        left += run.width;
    }
    QCOMPARE(left, block.right);
}

void NameLineTest::characterNoFontHoldsIsReplaced()
{
    // U+50000 is not assigned to any character.
    const FittedName fitted =
        NameLine::fit(QString::fromUcs4(U"a\U00050000b.mov"), tinyBlock(), FFmpegLocator::overlayFontPath());
    // The text keeps the character as it is in the name; only the runs, which are what gets drawn,
    // carry U+FFFD.
    QCOMPARE(fitted.text, QString::fromUcs4(U"a\U00050000b.mov"));
    QCOMPARE(joined(fitted.runs), "a\ufffdb.mov");
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    NameLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nameline.moc"
