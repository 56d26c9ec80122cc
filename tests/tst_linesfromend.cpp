// A log read from its end in pieces: every line comes whole, whichever
// pieces it spans, and nothing is read that a search no longer needs.
#include "TestEnvironment.h"

#include "platform/LinesFromEnd.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QTest>

namespace {

// 64 KiB, as the reader's pieces: lines around it cross from one piece to the next.
constexpr qsizetype piece = 64 * 1024;

} // namespace

// Each case writes its text to a temporary file and passes LinesFromEnd::read() the descriptor,
// the size and the longest line wanted. The callback receives the lines from last to first,
// without their line feeds, and returns true to go on.
class LinesFromEndTest : public QObject {
    Q_OBJECT

private slots:
    void linesComeWholeLastFirst_data();
    void linesComeWholeLastFirst();
    void searchStopsAtItsLine();
};

void LinesFromEndTest::linesComeWholeLastFirst_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("longest");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("short lines") << QByteArray("a\nbb\n\nccc\n") << qsizetype(100)
                                 << QList<QByteArray>{"ccc", "", "bb", "a"};
    // Only a line feed completes a line, so the text after the last one is left out.
    QTest::newRow("a line still being written is passed over")
        << QByteArray("a\nb\nhalf a li") << qsizetype(100) << QList<QByteArray>{"b", "a"};
    QTest::newRow("no line feed at all") << QByteArray("half a line") << qsizetype(100) << QList<QByteArray>();
    // The 50 bytes exceed the limit of 10. The line is skipped, but the reading goes on to the one
    // before it.
    QTest::newRow("a line too long is passed over")
        << QByteArray("first\n" + QByteArray(50, 'x') + "\nlast\n") << qsizetype(10)
        << QList<QByteArray>{"last", "first"};
    // At 65546 bytes the line is longer than a piece, so it has to be put together from several
    // reads; the limit of two pieces lets it through.
    const QByteArray across(piece + 10, 'y');
    QTest::newRow("a line across two pieces")
        << QByteArray("first\n" + across + "\nlast\n") << qsizetype(2 * piece) << QList<QByteArray>{"last", across, "first"};
    // The w line and its line feed fill exactly 65536 bytes. The piece before them holds the z
    // line feed, 65531 z and the four bytes "ead\n", so "head" is split as well.
    const QByteArray beforeBoundary(piece - 1 - 4, 'z');
    // The line feed that ends the z line lies just before the first piece read.
    QTest::newRow("a line feed at a piece's edge")
        << QByteArray("head\n" + beforeBoundary + "\n" + QByteArray(piece - 1, 'w') + "\n") << qsizetype(2 * piece)
        << QList<QByteArray>{QByteArray(piece - 1, 'w'), beforeBoundary, "head"};
    QTest::newRow("a long line across pieces is passed over")
        << QByteArray("first\n" + QByteArray(3 * piece, 'v') + "\nlast\n") << qsizetype(piece)
        << QList<QByteArray>{"last", "first"};
}

void LinesFromEndTest::linesComeWholeLastFirst()
{
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, longest);
    QFETCH(QList<QByteArray>, expected);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(content), content.size());
    // The reader works on the descriptor, so the bytes have to leave QFile's own buffer first.
    QVERIFY(file.flush());

    QList<QByteArray> lines;
    LinesFromEnd::read(file.handle(), content.size(), longest, [&](const QByteArray& line) {
        lines.append(line);
        return true;
    });
    QCOMPARE(lines, expected);
}

void LinesFromEndTest::searchStopsAtItsLine()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    const QByteArray content = "old\nwanted\nnew\n";
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());

    QList<QByteArray> seen;
    LinesFromEnd::read(file.handle(), content.size(), 100, [&](const QByteArray& line) {
        seen.append(line);
        // Returning false ends the reading, so "old" must never reach the callback.
        return line != "wanted";
    });
    QCOMPARE(seen, QList<QByteArray>({"new", "wanted"}));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    LinesFromEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linesfromend.moc"
