/*
 * Pins down manifest.csv, the log of finished jobs, from single fields up to whole runs. The first
 * tests compare text that ManifestLog builds; the next append to logs that are missing,
 * headerless, locked, out of room or saved by a spreadsheet; the last let a BurnInEngine process
 * small files. CsvReader gives the cells as they stand in the log, while RunFolder's
 * manifestRecords() gives the original names back. Lines made by lineFor() carry the current time,
 * so tests compare their other fields or reuse the same bytes.
 */
#include "CsvReader.h"
#include "FailingSystemCall.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "media/DecimalText.h"
#include "media/MetadataProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Written out here and not taken from ManifestLog, so that a changed column fails the tests. It
// includes the final line feed, which some tests chop off to build other forms of the log.
const QString header = QStringLiteral("source_filename,proxy_filename,source_timecode,frame_rate,"
                                      "duration_seconds,audio_channels,file_date,status,processed_at\n");

// These values reappear as text in the expected lines of lines_data() and must change together
// with them. In the log the duration comes before the audio count.
ProbedMetadata sampleMeta()
{
    ProbedMetadata meta;
    meta.tc = "01:00:00:00";
    meta.rate = "25/1";
    meta.audioCount = 2;
    meta.duration = 12.345;
    meta.fileDate = "2024-05-01 14:03:22";
    return meta;
}

// A missing file and an empty one both give an empty array, so tests that must tell them apart
// also look at the folder's entries.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Stamps the line with the current time, so two calls with the same arguments may give different
// bytes. A test that needs the same line twice has to keep the result.
QByteArray lineFor(const QString& sourceFileName, const std::optional<ProbedMetadata>& meta,
                   ManifestLog::Outcome outcome)
{
    return ManifestLog::dataLine(sourceFileName, proxyFileName(sourceFileName), meta, outcome,
                                 QDateTime::currentDateTimeUtc())
        .toUtf8();
}

// Makes a new line for each call and returns whether it was appended.
bool appendFor(const QString& folder, const QString& sourceFileName, const std::optional<ProbedMetadata>& meta,
               ManifestLog::Outcome outcome)
{
    return ManifestLog::append(folder, lineFor(sourceFileName, meta, outcome), nullptr);
}

} // namespace

// The tests share no fields: each one that needs files makes its own temporary folder. The run
// tests at the end save their quality preset before they create the engine.
class ManifestTest : public QObject {
    Q_OBJECT

private slots:
    void headerIsTheFixedLine();
    void lines_data();
    void lines();
    void durationText_data();
    void durationText();
    void fieldEscaping_data();
    void fieldEscaping();
    void firstAppendCreatesLogWithHeader();
    void deletedLogComesBackWithHeader();
    void headerlessLogGetsItsHeader_data();
    void headerlessLogGetsItsHeader();
    void failedWriteLeavesTheLogAsItWas_data();
    void failedWriteLeavesTheLogAsItWas();
    void lineThatDoesNotReachTheDisk_data();
    void lineThatDoesNotReachTheDisk();
    void lineAlreadyThereIsNotRepeated();
    void spreadsheetSavedLogKeepsItsForm_data();
    void spreadsheetSavedLogKeepsItsForm();
    void missingFolderLeavesNoLog();
    void lockHeldElsewhereEndsTheWait();
    void programsAppendingAtOnce();
    void runWritesHeaderOnceAndALinePerProbedJob();
    void runQuotesAwkwardNames();
    void runNeutralisesNamesAndTags();
};

void ManifestTest::headerIsTheFixedLine()
{
    QCOMPARE(ManifestLog::headerLine(), header);
    // The count includes the line feed. The header is plain ASCII, so bytes and characters agree.
    QCOMPARE(ManifestLog::headerLine().toUtf8().size(), 120);
}

void ManifestTest::lines_data()
{
    QTest::addColumn<QString>("sourceFileName");
    QTest::addColumn<QString>("proxyName");
    QTest::addColumn<bool>("probed");
    // Held as a plain number in the table; lines() turns it back into the enum.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("expected");

    const QString at = QStringLiteral("2026-03-11T09:41:02Z");
    QTest::newRow("done") << "A001.MOV" << "A001_proxy.mp4" << true << int(ManifestLog::Outcome::done)
                          << "A001.MOV,A001_proxy.mp4,01:00:00:00,25/1,12.345,2,2024-05-01 14:03:22,done," + at + "\n";
    QTest::newRow("encode error")
        << "clip.mxf" << "clip_proxy.mp4" << true << int(ManifestLog::Outcome::encodeFailed)
        << "clip.mxf,clip_proxy.mp4,01:00:00:00,25/1,12.345,2,2024-05-01 14:03:22,failed: encode error," + at + "\n";
    // Without metadata the five columns between proxy name and status stay empty, which makes six
    // commas in a row. The line still has nine fields.
    QTest::newRow("metadata failure") << "clip.mov" << "clip_proxy.mp4" << false
                                      << int(ManifestLog::Outcome::metadataFailed)
                                      << "clip.mov,clip_proxy.mp4,,,,,,failed: metadata," + at + "\n";
    // The proxy name is written as passed in, since a job may have been given another name than
    // the usual one.
    QTest::newRow("the proxy name it was given")
        << "take.mp4" << "take.mp4_proxy.mp4" << false << int(ManifestLog::Outcome::metadataFailed)
        << "take.mp4,take.mp4_proxy.mp4,,,,,,failed: metadata," + at + "\n";
    QTest::newRow("last full stop ends the base name")
        << "take.2.final.mov" << "take.2.final_proxy.mp4" << false << int(ManifestLog::Outcome::metadataFailed)
        << "take.2.final.mov,take.2.final_proxy.mp4,,,,,,failed: metadata," + at + "\n";
    // Quoting is decided field by field; here both names hold a comma.
    QTest::newRow("comma in the name is quoted")
        << "a,b.mov" << "a,b_proxy.mp4" << false << int(ManifestLog::Outcome::metadataFailed)
        << "\"a,b.mov\",\"a,b_proxy.mp4\",,,,,,failed: metadata," + at + "\n";
    // The line feed becomes the four characters \x0a, so a record stays on one line of the file.
    QTest::newRow("line feed in the name is escaped")
        << "two\nlines.mov" << "two\nlines_proxy.mp4" << false << int(ManifestLog::Outcome::metadataFailed)
        << "two\\x0alines.mov,two\\x0alines_proxy.mp4,,,,,,failed: metadata," + at + "\n";
    QTest::newRow("a name a spreadsheet would evaluate is text")
        << "=1+2.mov" << "=1+2_proxy.mp4" << false << int(ManifestLog::Outcome::metadataFailed)
        << "'=1+2.mov,'=1+2_proxy.mp4,,,,,,failed: metadata," + at + "\n";
}

void ManifestTest::lines()
{
    QFETCH(QString, sourceFileName);
    QFETCH(QString, proxyName);
    QFETCH(bool, probed);
    QFETCH(int, outcome);
    QFETCH(QString, expected);

    const std::optional<ProbedMetadata> meta = probed ? std::optional(sampleMeta()) : std::nullopt;
    // Given in local time on purpose: the log is always in UTC.
    const QDateTime at = QDateTime(QDate(2026, 3, 11), QTime(9, 41, 2, 750), Qt::UTC)
                             .toTimeZone(QTimeZone("Europe/Berlin"));
    // The time passed in is 10:41:02.750 in Berlin. The expected 09:41:02Z shows that it is
    // converted back to UTC and that the fraction is cut off: rounding would give 03.
    QCOMPARE(ManifestLog::dataLine(sourceFileName, proxyName, meta, ManifestLog::Outcome(outcome), at), expected);
}

void ManifestTest::durationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    // Whole numbers keep one decimal, so the column always reads as a fraction.
    QTest::newRow("whole") << 90.0 << "90.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 12.345 << "12.345";
    // This double needs 17 significant digits; with fewer, another double would be read back.
    QTest::newRow("shortest that reads back") << 10.0 / 3.0 << "3.3333333333333335";
    QTest::newRow("a tenth") << 0.1 << "0.1";
    // Large values are written out in full, without an exponent.
    QTest::newRow("large") << 1e15 << "1000000000000000.0";
}

void ManifestTest::durationText()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    const QString text = DecimalText::shortest(seconds);
    QCOMPARE(text, expected);
    // QCOMPARE allows doubles a tiny difference, so the text comparison above is the stricter of
    // the two.
    QCOMPARE(text.toDouble(), seconds);
}

void ManifestTest::fieldEscaping_data()
{
    QTest::addColumn<QString>("value");
    // A value from outside the program (a name, a tag) rather than one it made.
    QTest::addColumn<bool>("fromOutside");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "A001.MOV" << true << "A001.MOV";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("spaces and colons stay") << "2024-05-01 14:03:22" << true << "2024-05-01 14:03:22";
    QTest::newRow("single quote inside stays") << "it's.mov" << true << "it's.mov";
    QTest::newRow("formula signs inside stay") << "a=b+c-d@e.mov" << true << "a=b+c-d@e.mov";
    QTest::newRow("comma") << "a,b" << true << "\"a,b\"";
    // CSV writes a quote inside a quoted field twice, so a field with a quote in it has to be
    // quoted as a whole.
    QTest::newRow("double quote doubled") << "say \"hi\".mov" << true << "\"say \"\"hi\"\".mov\"";
    QTest::newRow("line feed") << "a\nb" << true << "a\\x0ab";
    QTest::newRow("carriage return") << "a\rb" << true << "a\\x0db";
    // Built from a QChar because a NUL in a plain literal would end the string there.
    QTest::newRow("NUL") << QString(QChar(0)) + "a" << true << "\\x00a";
    QTest::newRow("terminal title and bell") << "\x1b]0;owned\x07.mov" << true << "\\x1b]0;owned\\x07.mov";
    // U+009B is one character that some terminals take for the start of a control sequence, though
    // it lies above the ASCII controls.
    QTest::newRow("DEL and a C1 control") << "a\x7f\u009b2J.mov" << true << "a\\x7f\\x9b2J.mov";
    // Doubling keeps a name that really contains the characters \x1b apart from one that contains
    // the escape character.
    QTest::newRow("backslash doubled") << "a\\x1b.mov" << true << "a\\\\x1b.mov";
    // After escaping, the field begins with a backslash, so it needs no apostrophe.
    QTest::newRow("leading tab is escaped, not a formula") << "\tcalc.mov" << true << "\\x09calc.mov";
    // Both rules apply: the apostrophe goes in front of the value, then the quotes are doubled and
    // the whole field, apostrophe included, is quoted.
    QTest::newRow("=") << "=HYPERLINK(\"evil.example\",\"y\").mov" << true
                       << "\"'=HYPERLINK(\"\"evil.example\"\",\"\"y\"\").mov\"";
    QTest::newRow("+") << "+cmd|' -C calc'!A0.mov" << true << "'+cmd|' -C calc'!A0.mov";
    QTest::newRow("-") << "-2+3.mov" << true << "'-2+3.mov";
    QTest::newRow("@") << "@SUM(1).mov" << true << "'@SUM(1).mov";
    // A name that begins with an apostrophe gets another, so a reader can take away exactly one
    // and have the name back.
    QTest::newRow("leading quote kept apart") << "'quoted.mov" << true << "''quoted.mov";
    // An apostrophe here would turn a number into text. Values the program makes go through
    // field(), which leaves a leading sign alone.
    QTest::newRow("negative number the program wrote") << "-1.5" << false << "-1.5";
    QTest::newRow("status") << "failed: encode error" << false << "failed: encode error";
}

void ManifestTest::fieldEscaping()
{
    QFETCH(QString, value);
    QFETCH(bool, fromOutside);
    QFETCH(QString, expected);
    // The caller chooses by origin: textField() also guards against formulas, field() does not.
    QCOMPARE(fromOutside ? ManifestLog::textField(value) : ManifestLog::field(value), expected);
}

void ManifestTest::firstAppendCreatesLogWithHeader()
{
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");

    QVERIFY(appendFor(outDir.path(), "A001.MOV", sampleMeta(), ManifestLog::Outcome::done));
    QVERIFY(appendFor(outDir.path(), "bad.mov", std::nullopt, ManifestLog::Outcome::metadataFailed));

    const QByteArray content = readAll(log);
    QVERIFY(content.startsWith(header.toUtf8()));
    QVERIFY(content.endsWith('\n'));
    const std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    QCOMPARE(records->size(), 3);
    QCOMPARE(records->at(1).size(), 9);
    // The ninth field is the current time, so only the first eight are compared as text.
    QCOMPARE(records->at(1).mid(0, 8), QStringList({"A001.MOV", "A001_proxy.mp4", "01:00:00:00", "25/1", "12.345", "2",
                                                    "2024-05-01 14:03:22", "done"}));
    QCOMPARE(records->at(2).size(), 9);
    QCOMPARE(records->at(2).mid(0, 8),
             QStringList({"bad.mov", "bad_proxy.mp4", "", "", "", "", "", "failed: metadata"}));
    // Written just now, in UTC, without fractions.
    const QString processedAt = records->at(1).at(8);
    const QDateTime at = QDateTime::fromString(processedAt, Qt::ISODate);
    QVERIFY(at.isValid());
    QCOMPARE(at.timeSpec(), Qt::UTC);
    // A time such as 2026-03-11T09:41:02Z has 20 characters; a fraction or a numeric offset would
    // make it longer.
    QCOMPARE(processedAt.size(), 20);
    // Only the log itself.
    QCOMPARE(QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"manifest.csv"});
}

void ManifestTest::deletedLogComesBackWithHeader()
{
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    QVERIFY(appendFor(outDir.path(), "A001.MOV", sampleMeta(), ManifestLog::Outcome::done));
    // The log vanishes between two appends of the same process, so the writer has to look at the
    // file each time and may not remember that it already wrote the header.
    QVERIFY(QFile::remove(log));

    QVERIFY(appendFor(outDir.path(), "A002.MOV", sampleMeta(), ManifestLog::Outcome::done));

    const QByteArray content = readAll(log);
    QVERIFY(content.startsWith(header.toUtf8()));
    const std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    QCOMPARE(records->size(), 2);
    QCOMPARE(records->at(1).value(0), QString("A002.MOV"));
}

void ManifestTest::headerlessLogGetsItsHeader_data()
{
    QTest::addColumn<QByteArray>("earlier");
    // What must stand between the header and the new lines: the earlier text, completed with a
    // line feed if it had none.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("empty, as a full disk left it") << QByteArray() << QByteArray();
    QTest::newRow("lines written without the header")
        << QByteArray("A000.MOV,A000_proxy.mp4,,,,,,failed: metadata,2026-03-11T09:41:02Z\n")
        << QByteArray("A000.MOV,A000_proxy.mp4,,,,,,failed: metadata,2026-03-11T09:41:02Z\n");
    // Text that is not a manifest at all is kept too. It gets its missing line feed, or the new
    // record would run on from its last line.
    QTest::newRow("no final line feed") << QByteArray("someone else's notes\nand no final line feed")
                                        << QByteArray("someone else's notes\nand no final line feed\n");
    // The unfinished header is completed, not repeated, so nothing of it counts as an earlier
    // line.
    QTest::newRow("header without its line feed") << header.toUtf8().chopped(1) << QByteArray();
}

void ManifestTest::headerlessLogGetsItsHeader()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, kept);
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    QVERIFY(RunnerFixtures::writeFile(log, earlier));

    QVERIFY(appendFor(outDir.path(), "A001.MOV", sampleMeta(), ManifestLog::Outcome::encodeFailed));
    // The second append finds the header in place and must not add another.
    QVERIFY(appendFor(outDir.path(), "A002.MOV", sampleMeta(), ManifestLog::Outcome::done));

    const QByteArray content = readAll(log);
    const QByteArray expectedStart = header.toUtf8() + kept + "A001.MOV,A001_proxy.mp4,";
    QVERIFY2(content.startsWith(expectedStart), content.constData());
    QCOMPARE(content.count(header.toUtf8()), 1);
    // One line feed each for the header and the two new lines, plus those of the kept text: the
    // notes above have two, which makes five.
    QCOMPARE(content.count('\n'), 3 + kept.count('\n'));
    QVERIFY(content.endsWith('\n'));
    const std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    QCOMPARE(records->size(), 3 + kept.count('\n'));
    // The line next to last is the one for A001, the first of the two appended.
    QCOMPARE(records->at(records->size() - 2).value(7), QString("failed: encode error"));
    QCOMPARE(records->last().mid(0, 2), QStringList({"A002.MOV", "A002_proxy.mp4"}));
    // Hidden files are listed as well, so a temporary file left behind by putting the header in
    // front would show.
    QCOMPARE(QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"manifest.csv"});
}

void ManifestTest::failedWriteLeavesTheLogAsItWas_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<bool>("exists");
    // Nothing exists yet, so the limit below is 0 + 30 bytes, too few even for the header's 120.
    QTest::newRow("new log") << QByteArray() << false;
    QTest::newRow("log with lines") << header.toUtf8() + QByteArray(1000, 'x') + '\n' << true;
    // Here the header has to go in front of the existing text, so a failure part way must not cost
    // any of that text.
    QTest::newRow("log without its header") << QByteArray(1000, 'x') + '\n' << true;
}

void ManifestTest::failedWriteLeavesTheLogAsItWas()
{
    QFETCH(QByteArray, earlier);
    QFETCH(bool, exists);
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    if (exists)
        QVERIFY(RunnerFixtures::writeFile(log, earlier));

    {
        // Room for a few bytes more than the log holds, as on a full disk.
        RunnerFixtures::FileSizeLimit full(earlier.size() + 30);
        // Thirty bytes are fewer than the line needs, so a write can begin but not finish;
        // append() has to report this and undo it.
        QVERIFY(!appendFor(outDir.path(), "A001.MOV", sampleMeta(), ManifestLog::Outcome::done));
    }
    QCOMPARE(readAll(log), earlier);
    // The log is there in every row: where none existed before, an empty file stays behind, which
    // the next append fills from the header on.
    QCOMPARE(QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"manifest.csv"});

    // With room again, the next line lands under the header.
    QVERIFY(appendFor(outDir.path(), "A002.MOV", sampleMeta(), ManifestLog::Outcome::done));
    const QByteArray content = readAll(log);
    QVERIFY(content.startsWith(header.toUtf8()));
    QVERIFY(content.endsWith('\n'));
    // Not even the beginning of the failed line may be left.
    QVERIFY(!content.contains("A001.MOV"));
    const std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    QCOMPARE(records->last().mid(0, 2), QStringList({"A002.MOV", "A002_proxy.mp4"}));
}

void ManifestTest::lineThatDoesNotReachTheDisk_data()
{
    // Whether the log cannot be cut back either, and what the writer says.
    QTest::addColumn<bool>("cutFails");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the log is cut back") << false << "Input/output error";
    // When the cut fails as well, the message has to say so, because the log is then not as it
    // was.
    QTest::newRow("the log cannot be cut back")
        << true << "Input/output error; what was written of the line stays at the end of the log";
}

void ManifestTest::lineThatDoesNotReachTheDisk()
{
    QFETCH(bool, cutFails);
    QFETCH(QString, problem);
    // The failing calls cannot be set up on every system; there the test is skipped and does not
    // fail.
    const QString whyNot = FailingSystemCall::whyUnavailable();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("Failing storage cannot be stood in for here: " + whyNot));
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    const QByteArray earlier = header.toUtf8() + lineFor("A000.MOV", sampleMeta(), ManifestLog::Outcome::done);
    QVERIFY(RunnerFixtures::writeFile(log, earlier));

    // The write lands, but the storage reports it lost when it is synced, as
    // a network file system does.
    QProcess writer;
    // The modifier runs in the child process just before the helper starts, so the calls fail with
    // EIO in the helper only and this process can still read the log.
    writer.setChildProcessModifier(cutFails ? FailingSystemCall::failing({__NR_fdatasync, __NR_ftruncate}, EIO)
                                            : FailingSystemCall::failing({__NR_fdatasync}, EIO));
    // The helper takes the folder, a name for its lines and their number. With one line, the only
    // index is 0, as in the expected message.
    writer.start(QStringLiteral(FRAMELOOM_APPEND_MANIFEST_HELPER), {outDir.path(), "writer", "1"});
    QVERIFY(writer.waitForFinished(60000));

    QCOMPARE(writer.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(writer.readAllStandardError()),
             "writer: line 0 was not appended: " + problem + "\n");
    const QByteArray content = readAll(log);
    if (!cutFails) {
        // The written line was taken off again, so the log matches byte for byte and a later
        // attempt cannot double it.
        QCOMPARE(content, earlier);
        return;
    }
    QVERIFY(content.startsWith(earlier));
    const std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    // The header, A000 and the new line. Only the sync failed, so the line itself stands whole at
    // the end.
    QCOMPARE(records->size(), 3);
    QCOMPARE(records->last().value(0), QString("writer-0.mov"));
}

void ManifestTest::lineAlreadyThereIsNotRepeated()
{
    QTemporaryDir outDir;
    // Made once and used twice, because a second call could carry a later time and would then be
    // another line.
    const QByteArray line = lineFor("A001.MOV", sampleMeta(), ManifestLog::Outcome::done);
    QVERIFY(ManifestLog::appendUnlessPresent(outDir.path(), line, nullptr));
    // A line already in the log counts as success: the call returns true and writes nothing.
    QVERIFY(ManifestLog::appendUnlessPresent(outDir.path(), line, nullptr));
    QCOMPARE(readAll(outDir.filePath("manifest.csv")), header.toUtf8() + line);
}

void ManifestTest::spreadsheetSavedLogKeepsItsForm_data()
{
    // As spreadsheet programs save a CSV file: CR LF line ends, a UTF-8 byte-order mark, or both.
    const QByteArray crlfHeader = header.toUtf8().chopped(1) + "\r\n";
    // These three bytes are U+FEFF in UTF-8. They come before the header, so a check of the log's
    // first bytes has to allow for them.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray row("A000.MOV,A000_proxy.mp4,,,,,,failed: metadata,2026-03-11T09:41:02Z");
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << crlfHeader + row + "\r\n" << QByteArray("\r\n");
    QTest::newRow("byte-order mark") << bom + header.toUtf8() + row + "\n" << QByteArray("\n");
    QTest::newRow("byte-order mark and CR LF") << bom + crlfHeader + row + "\r\n" << QByteArray("\r\n");
    // The last line gives no hint of the line end here; it has to be found from the header line
    // above.
    QTest::newRow("CR LF, no final line end") << crlfHeader + row << QByteArray("\r\n");
    // The header that gets added has to take the CR LF of the lines already there.
    QTest::newRow("CR LF without the header") << row + "\r\n" << QByteArray("\r\n");
}

void ManifestTest::spreadsheetSavedLogKeepsItsForm()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, lineEnd);
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    QVERIFY(RunnerFixtures::writeFile(log, earlier));

    const QByteArray line = lineFor("A001.MOV", sampleMeta(), ManifestLog::Outcome::done);
    // The line passed in ends with a bare line feed; append() has to give it the log's own line
    // end.
    QVERIFY(ManifestLog::append(outDir.path(), line, nullptr));
    // Must find the line just written, although in a CR LF log it no longer ends as the line
    // passed in does.
    QVERIFY(ManifestLog::appendUnlessPresent(outDir.path(), line, nullptr));

    const QByteArray content = readAll(log);
    // The line feed is chopped off so that the header is found whichever line end follows it.
    QCOMPARE(content.count(header.toUtf8().chopped(1)), 1);
    // The mark stays where there was one, and none is added where there was not.
    QCOMPARE(content.startsWith("\xEF\xBB\xBF"), earlier.startsWith("\xEF\xBB\xBF"));
    QVERIFY2(content.endsWith(line.chopped(1) + lineEnd), content.constData());
    QCOMPARE(content.count(line.chopped(1)), 1);
    // Every line ends as the log's own do.
    QCOMPARE(content.count("\r\n"), lineEnd == "\r\n" ? content.count('\n') : 0);
    // The header, the A000 row and the new line. In the row without a final line end the missing
    // one has been added.
    QCOMPARE(content.count('\n'), 3);
}

void ManifestTest::missingFolderLeavesNoLog()
{
    QTemporaryDir parent;
    const QString outDir = parent.filePath("burnin_proxies");

    QVERIFY(!appendFor(outDir, "A001.MOV", sampleMeta(), ManifestLog::Outcome::done));

    // Appending does not create the output folder; a folder that has gone is reported as a
    // failure.
    QVERIFY(!QFileInfo::exists(outDir));
}

void ManifestTest::lockHeldElsewhereEndsTheWait()
{
    QTemporaryDir outDir;
    const QString log = outDir.filePath("manifest.csv");
    QVERIFY(appendFor(outDir.path(), "A001.MOV", sampleMeta(), ManifestLog::Outcome::done));
    const QByteArray before = readAll(log);
    // A reader's shared lock, through a file description of its own.
    const int reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
    // flock() ties a lock to the open file description and not to the process, so this shared lock
    // holds off an exclusive one taken through another open() in this same program.
    QVERIFY(reader >= 0 && ::flock(reader, LOCK_SH) == 0);
    // Shortens the wait to one second; the same number appears in the expected message.
    qputenv("FRAMELOOM_LOCK_WAIT_SECONDS", "1");
    QString problem;
    const QByteArray line = lineFor("A002.MOV", sampleMeta(), ManifestLog::Outcome::done);
    const bool appended = ManifestLog::append(outDir.path(), line, nullptr, &problem);
    // Reset before the checks, because a failing check returns from the test at once and would
    // leave the short wait set for the tests after it.
    qunsetenv("FRAMELOOM_LOCK_WAIT_SECONDS");
    ::close(reader);

    QVERIFY(!appended);
    // Its holder is this very program, whose own locks are not named.
    QCOMPARE(problem, QString("it stayed locked by another process for 1 s"));
    QCOMPARE(readAll(log), before);
    // With the reader's descriptor closed its lock is gone, and the same append goes through.
    QVERIFY(appendFor(outDir.path(), "A002.MOV", sampleMeta(), ManifestLog::Outcome::done));
}

void ManifestTest::programsAppendingAtOnce()
{
    // Several programs create the log at once and append to it side by side.
    constexpr int programs = 8;
    // Makes 8 × 100 = 800 records in all.
    constexpr int linesEach = 100;
    QTemporaryDir outDir;
    // Held by pointer because a QProcess can be neither copied nor moved, as a growing vector
    // would need.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < programs; ++i) {
        writers.push_back(std::make_unique<QProcess>());
        // Passes on what the helpers print, so a failure in one shows up in this test's output.
        writers.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        // start() does not wait for the program to finish. All eight are started before the first
        // wait below, so that they overlap.
        writers.back()->start(QStringLiteral(FRAMELOOM_APPEND_MANIFEST_HELPER),
                              {outDir.path(), QString("writer%1").arg(i), QString::number(linesEach)});
    }
    for (const std::unique_ptr<QProcess>& writer : writers) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitCode(), 0);
    }

    const QByteArray content = readAll(outDir.filePath("manifest.csv"));
    QVERIFY(content.startsWith(header.toUtf8()));
    QVERIFY(content.endsWith('\n'));
    std::optional<QList<QStringList>> records = CsvReader::records(content);
    QVERIFY(records);
    // Takes the header out, so that what is left are the data records and a second header among
    // them would be found below.
    const QStringList headerFields = records->takeFirst();
    QCOMPARE(records->size(), programs * linesEach);
    QSet<QString> sources;
    for (const QStringList& record : *records) {
        QVERIFY(record != headerFields);
        QCOMPARE(record.size(), 9);
        QCOMPARE(record[7], QString("done"));
        sources.insert(record[0]);
    }
    // With exactly 800 records, 800 different names mean that no line was lost or written twice.
    QCOMPARE(sources.size(), programs * linesEach);
}

void ManifestTest::runWritesHeaderOnceAndALinePerProbedJob()
{
    using namespace RunnerFixtures;
    RunFolder folder;
    // Three seconds without sound, which gives the "3.0" and the "0" expected further down.
    QVERIFY(makeClip(folder.path("A001.mov"), 3, 5, false));
    QVERIFY(writeFile(folder.path("bad.mov"), "not a video"));
    // The expected timecode, rate and date come from a probe of the clip itself, since the date
    // depends on when the clip was made.
    const MetadataProbe::Result probeResult = MetadataProbe::probe(folder.path("A001.mov"));
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
    QVERIFY(meta);
    // Saved before the engine is created, which takes no preset from the test directly.
    QualityPresets::setSaved(QualityPreset::tiny);
    BurnInEngine engine;
    engine.enqueue({folder.url("A001.mov")});
    engine.enqueue({folder.url("bad.mov")});

    QVERIFY(runToEnd(engine));

    QVERIFY(readFile(folder.outPath("manifest.csv")).startsWith(header.toUtf8()));
    std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY(records);
    QCOMPARE(records->size(), 3);
    // Lines come in the order the jobs end.
    std::sort(records->begin() + 1, records->end());
    QCOMPARE(records->at(1).size(), 9);
    QCOMPARE(records->at(1).mid(0, 8),
             QStringList({"A001.mov", "A001_proxy.mp4", meta->tc, meta->rate, "3.0", "0", meta->fileDate, "done"}));
    QCOMPARE(records->at(2).size(), 9);
    QCOMPARE(records->at(2).mid(0, 8),
             QStringList({"bad.mov", "bad_proxy.mp4", "", "", "", "", "", "failed: metadata"}));

    // A later run adds its line under the same header.
    QVERIFY(makeClip(folder.path("A002.mov"), 1, 5, false));
    engine.enqueue({folder.url("A002.mov")});
    QVERIFY(runToEnd(engine));
    // A copy, because records is replaced on the next line and a reference into it would be left
    // dangling.
    const QStringList headerFields = records->at(0);
    records = folder.manifestRecords();
    QVERIFY(records);
    QCOMPARE(records->size(), 4);
    // Not sorted this time: the new line has to be the last one in the file.
    QCOMPARE(records->at(3).mid(0, 2), QStringList({"A002.mov", "A002_proxy.mp4"}));
    // The fields of the header occur once among all records, so the second run added none.
    QCOMPARE(records->count(headerFields), 1);

    // A skipped job leaves the log as it was.
    const QByteArray before = readFile(folder.outPath("manifest.csv"));
    // A001 was the first job added and has its proxy already, so running it again ends in
    // "skipped" and not in a second encode.
    engine.retry(engine.jobs().first().id);
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::skipped());
    QCOMPARE(readFile(folder.outPath("manifest.csv")), before);
}

void ManifestTest::runQuotesAwkwardNames()
{
    using namespace RunnerFixtures;
    RunFolder folder;
    QVERIFY(makeClip(folder.path("a,b.mov"), 1, 5, false));
    // Not a video on purpose: the name with the line feed also has to get through the path for
    // failed jobs.
    QVERIFY(writeFile(folder.path("two\nlines.mov"), "not a video"));
    QualityPresets::setSaved(QualityPreset::tiny);
    BurnInEngine engine;
    engine.enqueue({folder.url("a,b.mov")});
    engine.enqueue({folder.url("two\nlines.mov")});

    QVERIFY(runToEnd(engine));

    QCOMPARE(engine.jobs().at(0).status, JobStatus::done());
    const QByteArray content = readFile(folder.outPath("manifest.csv"));
    QVERIFY(content.startsWith(header.toUtf8()));
    QVERIFY(content.endsWith('\n'));
    // One record each, its names whole in their own fields, in whichever
    // order the jobs ended.
    std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY2(records, content.constData());
    QCOMPARE(records->size(), 3);
    // Puts "a,b.mov" before "two\nlines.mov" and leaves the header in place.
    std::sort(records->begin() + 1, records->end());
    QCOMPARE(records->at(1).size(), 9);
    QCOMPARE(records->at(1).mid(0, 2), QStringList({"a,b.mov", "a,b_proxy.mp4"}));
    QCOMPARE(records->at(1).at(7), QString("done"));
    QCOMPARE(records->at(2).size(), 9);
    // The names hold a real line feed again, since manifestRecords() undoes the escaping that the
    // file itself carries.
    QCOMPARE(records->at(2).mid(0, 8),
             QStringList({"two\nlines.mov", "two\nlines_proxy.mp4", "", "", "", "", "", "failed: metadata"}));
}

void ManifestTest::runNeutralisesNamesAndTags()
{
    using namespace RunnerFixtures;
    RunFolder folder;
    // Begins with a formula sign and contains quotes and commas, so the apostrophe, the doubled
    // quotes and the quoting are all needed in one field.
    const QString name = "=HYPERLINK(\"evil.example\",\"y\").mov";
    // A tag ffprobe reports as it stands: a terminal's title and bell, then a
    // formula once the title is cut off.
    const QString date = "\x1b]0;owned\x07\x1b[2J@SUM(1)";
    // Matroska keeps any tag; the program goes by what a file holds, not by its extension.
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=5:duration=1",
                                              "-c:v", "libx264", "-metadata", "modification_date=" + date, "-f",
                                              "matroska", folder.path(name)}));
    QualityPresets::setSaved(QualityPreset::tiny);
    BurnInEngine engine;
    engine.enqueue({folder.url(name)});

    QVERIFY(runToEnd(engine));

    QCOMPARE(engine.jobs().first().status, JobStatus::done());
    const QByteArray content = readFile(folder.outPath("manifest.csv"));
    // Nothing a terminal acts on: no control character but the line feeds.
    const auto isControl = [](char c) { return (uchar(c) < 0x20 && c != '\n') || uchar(c) == 0x7f; };
    // The check goes over the bytes of the whole log, header included; a tab or a carriage return
    // would fail it too.
    QVERIFY2(std::none_of(content.cbegin(), content.cend(), isControl), content.constData());
    // No cell a spreadsheet evaluates.
    const std::optional<QList<QStringList>> cells = CsvReader::records(content);
    QVERIFY(cells);
    QCOMPARE(cells->size(), 2);
    // These are the cells before any unescaping, so a guarded one begins with its apostrophe or a
    // backslash.
    for (const QString& cell : cells->at(1))
        QVERIFY2(cell.isEmpty() || !QStringLiteral("=+-@\t\r").contains(cell.front()), qPrintable(cell));
    // And every value comes back whole.
    const std::optional<QList<QStringList>> records = folder.manifestRecords();
    QVERIFY(records);
    QCOMPARE(records->at(1).value(0), name);
    QCOMPARE(records->at(1).value(1), proxyFileName(name));
    // Field 6 is file_date, where the tag given to ffmpeg ends up. Its control characters come
    // back as they were, so the escaping loses nothing.
    QCOMPARE(records->at(1).value(6), date);
}

// A QCoreApplication is enough here: the engine and its processes need an application object, but
// no widget is shown.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    ManifestTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manifest.moc"
