/*
 * Checks that CSV text in UTF-8 is split into records of string fields, and that malformed text
 * yields no result at all. Qt Test calls each function ending in _data first, then runs the
 * function of the same name once per row, fetching the columns by name. The last pair closes the
 * circle with the manifest writer: lines built by ManifestLog are read by CsvReader, unescaped by
 * ManifestLog::fieldValue and compared with the values that went in.
 */
#include "CsvReader.h"
#include "TestEnvironment.h"

#include "engine/ManifestLog.h"

#include <QCoreApplication>
#include <QTest>

using Records = QList<QStringList>;

class CsvReaderTest : public QObject {
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void malformedTextIsRefused_data();
    void malformedTextIsRefused();
    void manifestLinesReadBackFieldForField_data();
    void manifestLinesReadBackFieldForField();
};

void CsvReaderTest::records_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Records>("expected");

    QTest::newRow("empty text") << QByteArray() << Records();
    QTest::newRow("plain fields") << QByteArray("a,b,c\nd,e,f\n") << Records{{"a", "b", "c"}, {"d", "e", "f"}};
    QTest::newRow("last record without its line end") << QByteArray("a,b\nc,d") << Records{{"a", "b"}, {"c", "d"}};
    // A comma promises another field even at the very end of the text: "b," without a line end
    // still gives two fields, the second empty.
    QTest::newRow("empty fields") << QByteArray(",,\na,\nb,") << Records{{"", "", ""}, {"a", ""}, {"b", ""}};
    QTest::newRow("comma inside quotes") << QByteArray("\"a,b\",c\n") << Records{{"a,b", "c"}};
    // Inside quotes, two quotes stand for one. The second field is four quotes: the outer pair
    // encloses, the inner pair gives a single quote.
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",\"\"\"\"\n")
                                    << Records{{"say \"hi\"", "\""}};
    QTest::newRow("empty quoted field") << QByteArray("\"\",a\n") << Records{{"", "a"}};
    QTest::newRow("line breaks inside quotes") << QByteArray("\"two\nlines\",\"cr\r\nlf\"\nnext\n")
                                               << Records{{"two\nlines", "cr\r\nlf"}, {"next"}};
    QTest::newRow("CR LF record ends") << QByteArray("a,b\r\n\"c\",d\r\n") << Records{{"a", "b"}, {"c", "d"}};
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // and e of "ber" are hex digits.
    const QByteArray uber("\xC3\x9C" "ber");
    const QByteArray nihon("\xE6\x97\xA5\xE6\x9C\xAC");
    QTest::newRow("UTF-8 fields") << uber + ',' + nihon + '\n'
                                  << Records{{QString::fromUtf8(uber), QString::fromUtf8(nihon)}};
}

void CsvReaderTest::records()
{
    QFETCH(QByteArray, text);
    QFETCH(Records, expected);

    // An empty optional means refused text, while empty text gives a present but empty list.
    // QVERIFY leaves the function on failure, so the dereference below it is reached only with a
    // value.
    const std::optional<Records> read = CsvReader::records(text);
    QVERIFY(read);
    QCOMPARE(*read, expected);
}

void CsvReaderTest::malformedTextIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("quote inside an unquoted field") << QByteArray("a\"b,c\n");
    QTest::newRow("text after a closing quote") << QByteArray("\"a\"b,c\n");
    // The open quote takes in the line end and the whole next line, so the end of the text arrives
    // inside the field.
    QTest::newRow("quoted field that never closes") << QByteArray("a,\"b\nc,d\n");
    // The first record is well formed, yet the whole text is refused: no partial result is handed
    // back.
    QTest::newRow("stray quote in a later record") << QByteArray("a,b\nc\"d,e\n");
}

void CsvReaderTest::malformedTextIsRefused()
{
    QFETCH(QByteArray, text);

    QVERIFY(!CsvReader::records(text));
}

void CsvReaderTest::manifestLinesReadBackFieldForField_data()
{
    QTest::addColumn<QString>("sourceName");

    QTest::newRow("plain") << "A001.MOV";
    QTest::newRow("comma") << "a,b.mov";
    QTest::newRow("double quotes") << "say \"cut\".mov";
    QTest::newRow("line feed") << "two\nlines.mov";
    QTest::newRow("CR LF and a comma") << "one\r\ntwo, three.mov";
    QTest::newRow("formula") << "=HYPERLINK(\"evil.example\",\"y\").mov";
    QTest::newRow("quote that marks text") << "'=1+2.mov";
    QTest::newRow("terminal sequences") << "\x1b]0;owned\x07\x1b[2J\u009b.mov";
    // The name holds a literal backslash followed by x1b. It must come back as those characters
    // and not be turned into an escape character on unescaping.
    QTest::newRow("backslashes") << "a\\x1b\\\\b.mov";
}

void CsvReaderTest::manifestLinesReadBackFieldForField()
{
    QFETCH(QString, sourceName);

    ProbedMetadata meta;
    meta.tc = "01:00:00:00";
    meta.rate = "30000/1001";
    meta.duration = 2.5;
    meta.audioCount = 2;
    meta.fileDate = "2024-05-01 14:03:22";
    const QDateTime at(QDate(2026, 3, 11), QTime(9, 41, 2), Qt::UTC);
    // The proxy name repeats the awkward characters, so two neighbouring fields of each data line
    // need them handled.
    const QString proxyName = sourceName + "_proxy.mp4";
    const QByteArray log = (ManifestLog::headerLine()
                            + ManifestLog::dataLine(sourceName, proxyName, meta, ManifestLog::Outcome::done, at)
                            + ManifestLog::dataLine(sourceName, proxyName, std::nullopt,
                                                    ManifestLog::Outcome::metadataFailed, at))
                               .toUtf8();

    std::optional<Records> read = CsvReader::records(log);
    QVERIFY(read);
    // The header and two data lines. A line break in a name that was not kept inside its field
    // would raise this count.
    QCOMPARE(read->size(), 3);
    // Every name comes back as it was, escapes undone.
    for (QStringList& record : *read) {
        for (QString& text : record)
            text = ManifestLog::fieldValue(text);
    }
    QCOMPARE(read->at(0), QStringList({"source_filename", "proxy_filename", "source_timecode", "frame_rate",
                                       "duration_seconds", "audio_channels", "file_date", "status", "processed_at"}));
    QCOMPARE(read->at(1), QStringList({sourceName, proxyName, "01:00:00:00", "30000/1001", "2.5", "2",
                                       "2024-05-01 14:03:22", "done", "2026-03-11T09:41:02Z"}));
    // Without metadata the five columns from timecode to file date are empty but still present, so
    // the status stays in the eighth column.
    QCOMPARE(read->at(2),
             QStringList({sourceName, proxyName, "", "", "", "", "", "failed: metadata", "2026-03-11T09:41:02Z"}));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CsvReaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_csvreader.moc"
