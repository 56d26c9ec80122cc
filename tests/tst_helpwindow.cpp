/*
 * Checks the help window and the burn-in mockup inside it: layout arithmetic, visible texts, the
 * swap from sample text to explanation under the pointer or keyboard focus, the hint's contrast,
 * and closing with Return. The layout tests call MockupLayout directly and need no window, while
 * the hover and focus tests show a real dialog and wait until it is exposed before sending events.
 * The expected sample texts sit in one list in line order, so comparing whole lists also catches a
 * change in a line that should have stayed as it was.
 */
#include "AuxWindowTesting.h"
#include "TestEnvironment.h"

#include "app/BurnInMockup.h"
#include "app/HelpDialog.h"
#include "app/HoverableMockupLine.h"
#include "app/MockupLayout.h"
#include "app/PulsingHint.h"
#include "ui/ColorRoles.h"
#include "ui/PlainLinkText.h"
#include "ui/WebLinks.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Reads what the lines show at this moment, in the order of lines(): the sample text normally, the
// explanation while a line is hovered or focused.
QStringList shownTexts(const BurnInMockup* mockup)
{
    QStringList texts;
    for (const HoverableMockupLine* line : mockup->lines())
        texts << line->text();
    return texts;
}

// The order is part of the check. The table test compares by index, and the hover and focus tests
// replace the one entry whose line should be explaining itself.
const QStringList displays{QStringLiteral("CAM001.MXF"), QStringLiteral("SOURCE TC  01:12:04:18"),
                           QStringLiteral("CLIP ELAPSED  00:00:14.083"),
                           QStringLiteral("FILE DATE  2026-03-11 09:41:02")};

// Gives the first match or null, so callers must check before using it. For a Markdown label,
// text() is the source with its asterisks, so the searched text must not run across the edge of a
// bold span.
QLabel* labelContaining(const QWidget* window, const QString& text)
{
    // The search is recursive, so labels inside nested containers are found too.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().contains(text))
            return label;
    }
    return nullptr;
}

} // namespace

// The tests that need widgets build them on the stack, so hover and focus do not carry over from
// one test to the next, and a check that returns early still destroys the window.
class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void overlayLineTable()
    {
        const QList<MockupLine> lines = MockupLayout::lines(440);
        // A failed QCOMPARE returns from the test, so the loop below cannot index past a shorter
        // list.
        QCOMPARE(lines.size(), 4);
        const QStringList explanations{QStringLiteral("filename"), QStringLiteral("internal camera timecode"),
                                       QStringLiteral("time elapsed in this clip"),
                                       QStringLiteral("time/date file was created")};
        // Text sizes are fractions of the mockup's width: at 440 they are 27.5, 20, 20 and about
        // 12.9.
        const QList<qreal> sizes{440.0 / 16, 440.0 / 22, 440.0 / 22, 440.0 / 34};
        const QList<QFont::Weight> weights{QFont::Bold, QFont::DemiBold, QFont::DemiBold, QFont::Normal};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(lines[i].display, displays[i]);
            QCOMPARE(lines[i].explanation, explanations[i]);
            QCOMPARE(lines[i].size, sizes[i]);
            QCOMPARE(lines[i].weight, weights[i]);
        }
    }

    void derivedSizes_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<qreal>("height");
        // 80 / 160 would give 0.5, so this row shows the lower limit of 1. The height is 80 * 9 /
        // 16 = 45.
        QTest::newRow("narrow: spacing stays 1") << 80.0 << 1.0 << 45.0;
        QTest::newRow("160: spacing 1") << 160.0 << 1.0 << 90.0;
        // Just over the limit the spacing grows with the width: 200 / 160 = 1.25, with a height of
        // 200 * 9 / 16 = 112.5.
        QTest::newRow("above 160: w / 160") << 200.0 << 1.25 << 112.5;
        QTest::newRow("wide") << 480.0 << 3.0 << 270.0;
    }

    void derivedSizes()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, spacing);
        QFETCH(qreal, height);
        QCOMPARE(MockupLayout::lineSpacing(width), spacing);
        QCOMPARE(MockupLayout::height(width), height);
        // Unlike the spacing, these three have no lower limit: at a width of 80 the inset is 2 and
        // the space below the hint 4.
        QCOMPARE(MockupLayout::lineInset(width), width / 40);
        QCOMPARE(MockupLayout::hintSize(width), width / 26);
        QCOMPARE(MockupLayout::hintBottomSpace(width), width / 20);
    }

    void illustrationKeepsItsAspectAndLineOrder()
    {
        BurnInMockup mockup;
        // The same 16:9 ratio in whole pixels: 320 * 9 / 16 = 180.
        QCOMPARE(mockup.heightForWidth(320), 180);
        mockup.resize(320, 180);
        mockup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mockup));
        // Alone in a window the first line takes the focus, and explains
        // itself; the Help window starts with the focus on Close.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();

        const QList<HoverableMockupLine*> lines = mockup.lines();
        QCOMPARE(shownTexts(&mockup), displays);
        // The heights must rank as the table's text sizes do: one large line, two equal ones, then
        // the smallest.
        QVERIFY(lines[0]->height() > lines[1]->height());
        QCOMPARE(lines[1]->height(), lines[2]->height());
        QVERIFY(lines[2]->height() > lines[3]->height());

        // The column sits in the top right corner, right-aligned, inside the frame.
        const int inset = 320 / 40;
        for (const HoverableMockupLine* line : lines) {
            // mapTo gives the position in the mockup's own coordinates, however deeply the line is
            // nested.
            const QRect placed(line->mapTo(&mockup, QPoint(0, 0)), line->size());
            // QRect::right() is the last column inside the rectangle, one less than left plus
            // width, hence the + 1. With an inset of 8 the edge lies at 312.
            QCOMPARE(placed.right() + 1, 320 - inset);
            QVERIFY(placed.top() >= inset);
        }
        // The loop only sets a minimum for the top; the first line must sit exactly on it.
        QCOMPARE(lines[0]->mapTo(&mockup, QPoint(0, 0)).y(), inset);
    }

    void hoveringALineShowsItsMeaning()
    {
        HelpDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        BurnInMockup* mockup = dialog.mockup();
        HoverableMockupLine* second = mockup->lines()[1];
        // Taken before the hover. The explanation differs in length from the sample text, so an
        // unchanged right edge means the line grows or shrinks to the left.
        const int rightEdge = second->mapTo(mockup, QPoint(second->width(), 0)).x();

        QTest::mouseMove(second, second->rect().center());
        // The hover state may only follow once events are processed, so this polls instead of
        // checking once.
        QTRY_VERIFY(second->isHovering());
        QStringList expected = displays;
        expected[1] = QStringLiteral("internal camera timecode");
        QCOMPARE(shownTexts(mockup), expected);
        QCOMPARE(second->mapTo(mockup, QPoint(second->width(), 0)).x(), rightEdge);

        // A point near the left edge, away from the right-aligned column, so the pointer leaves
        // the line without entering another.
        QTest::mouseMove(mockup, QPoint(2, mockup->height() / 2));
        QTRY_VERIFY(!second->isHovering());
        QCOMPARE(shownTexts(mockup), displays);
        QCOMPARE(second->mapTo(mockup, QPoint(second->width(), 0)).x(), rightEdge);
    }

    // Tab reaches the lines, and a focused line explains itself as under the pointer.
    void focusedLineShowsItsMeaning()
    {
        HelpDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        // Until the window is active, QApplication::focusWidget() can be null, and the walk below
        // would fail at its first step.
        QTRY_VERIFY(dialog.isActiveWindow());
        const QList<HoverableMockupLine*> lines = dialog.mockup()->lines();
        // Counts the lines met so far, which must come in their own order, though other widgets
        // may take the focus in between. The limit of 20 steps ends the walk if a line can't be
        // reached.
        int reached = 0;
        for (int step = 0; step < 20 && reached < lines.size(); ++step) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused == lines[reached]) {
                QVERIFY(lines[reached]->isHovering());
                QStringList expected = displays;
                // Takes the expected text from the line itself; the comparison after the loop ties
                // one description to a literal.
                expected[reached] = lines[reached]->accessibleDescription();
                QCOMPARE(shownTexts(dialog.mockup()), expected);
                ++reached;
            }
            // Also sent after the last line is reached. That moves the focus off it, which the
            // final check relies on.
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QCOMPARE(reached, lines.size());
        QCOMPARE(lines[1]->accessibleDescription(), QStringLiteral("internal camera timecode"));
        // Focus elsewhere: every line shows itself again.
        QTRY_COMPARE(shownTexts(dialog.mockup()), displays);
    }

    // The hint stays readable through its whole colour cycle, at its strongest.
    void hintKeepsItsContrast()
    {
        const QColor back = PulsingHint::lightestBackground();
        // Samples the cycle every 5 degrees, 72 hues from 0 to 355.
        for (int hue = 0; hue < 360; hue += 5) {
            QColor shown = PulsingHint::legibleColour(hue);
            const qreal opacity = PulsingHint::strongestOpacity();
            // Mixes the hint over the background by hand, because contrast depends on the colour
            // as seen: at an opacity of 0.9, a tenth of each channel would come from the
            // background.
            shown = QColor::fromRgbF(float(shown.redF() * opacity + back.redF() * (1 - opacity)),
                                     float(shown.greenF() * opacity + back.greenF() * (1 - opacity)),
                                     float(shown.blueF() * opacity + back.blueF() * (1 - opacity)));
            QVERIFY2(ColorRoles::contrast(shown, back) >= ColorRoles::minimumTextContrast,
                     qPrintable(QString("hue %1: %2").arg(hue).arg(ColorRoles::contrast(shown, back))));
        }
        // Still a red at the start of the cycle.
        const QColor start = PulsingHint::legibleColour(0).toHsv();
        // Hue is a circle, so reds lie on both sides of zero: 5 and 350 pass, 20 does not.
        QVERIFY(start.hsvHue() < 15 || start.hsvHue() > 345);
    }

    // Each row holds the bold words that open a label, without their asterisks.
    void boldSpansAreRenderedWithoutAsterisks_data()
    {
        QTest::addColumn<QString>("boldText");
        QTest::newRow("size") << "The smaller size and simple format";
        QTest::newRow("burn-in") << "The burned-in part";
    }

    void boldSpansAreRenderedWithoutAsterisks()
    {
        QFETCH(QString, boldText);
        HelpDialog dialog;
        QLabel* label = labelContaining(&dialog, boldText);
        QVERIFY(label);
        // QLabel does not detect Markdown by itself; with another format the asterisks would be
        // shown as typed.
        QCOMPARE(label->textFormat(), Qt::MarkdownText);

        // The label only returns its source, so a separate document renders it to expose the plain
        // text and the character formats.
        QTextDocument rendered;
        rendered.setMarkdown(label->text());
        QVERIFY(!rendered.toPlainText().contains(QLatin1Char('*')));
        QVERIFY(rendered.toPlainText().startsWith(boldText + QLatin1Char(' ')));
        QTextCursor inside(&rendered);
        // charFormat() describes the character before the cursor, so position 1 reads the first
        // letter.
        inside.setPosition(1);
        QCOMPARE(inside.charFormat().fontWeight(), int(QFont::Bold));
        QTextCursor after(&rendered);
        // Reads the first letter after the space. "The burned-in part" has 18 characters, so
        // position 20 reads index 19, past the bold span at 0 to 17 and the space at 18.
        after.setPosition(int(boldText.size()) + 2);
        QCOMPARE(after.charFormat().fontWeight(), int(QFont::Normal));
    }

    // The dialog is never shown here: its size and texts must be in place once it is constructed.
    void windowTexts()
    {
        HelpDialog dialog;
        QCOMPARE(dialog.size(), QSize(420, 480));
        for (const QString& text :
             {QStringLiteral("How Frameloom works"),
              QStringLiteral("Drop camera footage (MXF, MOV, MP4) onto the window. You can drop several files "
                             "and folders at once."),
              QStringLiteral("Frameloom will create smaller versions of each file (called a \"proxy\") with the "
                             "filename and timecode burned into the top right of the picture."),
              QStringLiteral("(this is a mockup; text is much smaller on the actual video)"),
              QStringLiteral("Files are always output to a \"burnin_proxies\" folder right next to the source files."),
              QStringLiteral("by @tovarin 2026-08 |")}) {
            QVERIFY2(labelContaining(&dialog, text), qPrintable(text));
        }
        // Found by type, so the test doesn't depend on an object name. The visible title must be
        // just the host of the address it opens.
        const auto* link = dialog.findChild<PlainLinkText*>();
        QVERIFY(link);
        QCOMPARE(link->url(), WebLinks::makerSite());
        QCOMPARE(link->title(), WebLinks::makerSite().host());
    }

    void returnClosesTheWindow()
    {
        HelpDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        pressReturnIn(&dialog);
        // Checked once without polling, so the window must be closed by the time pressReturnIn
        // returns.
        QVERIFY(!dialog.isVisible());
    }
};

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    HelpWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpwindow.moc"
