/*
 * Checks the text report that DiagnosticsReport builds from a job list and a ReportContext, along
 * with the version, architecture and ffmpeg lines that go into it. Most tests split the report
 * into lines and compare by position: 0 to 6 are the header, 7 is empty, and the job sections
 * begin at 8, so another header line would shift these indexes. The ffmpeg tests put a shell
 * script or a path with no file behind it in place of the real tool, and cleanup undoes that
 * before the next test.
 */
#include "FakeTool.h"
#include "media/FFmpegLocator.h"
#include "TestEnvironment.h"

#include "app/DiagnosticsReport.h"
#include "media/FFmpegVersion.h"
#include "app/SystemDescription.h"
#include "app/VersionInfo.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/utsname.h>

namespace {

// A detail that is missing (std::nullopt) and one that is set but empty are different inputs, and
// the section tests use both.
ProxyJob jobWithStatus(const QString& fileName, const JobStatus& status,
                       const std::optional<QString>& errorDetail = std::nullopt, const QStringList& notes = {})
{
    ProxyJob job = ProxyJob::create(QStringLiteral("/footage/card/") + fileName);
    job.status = status;
    job.errorDetail = errorDetail;
    job.notes = notes;
    return job;
}

// The time is a constant, so the Generated line can be compared as text: 9:41:02 has to come out
// padded as 09:41:02.
ReportContext fixedContext()
{
    return {QStringLiteral("1.2"), QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0"),
            QStringLiteral("ffmpeg version 5.1.9"), QDateTime(QDate(2026, 3, 11), QTime(9, 41, 2))};
}

// split keeps empty parts, so a blank line in the report is an empty entry and counts in the
// indexes.
QStringList reportLines(const QList<ProxyJob>& jobs, const ReportContext& context = fixedContext())
{
    return DiagnosticsReport::reportText(jobs, context).split(QLatin1Char('\n'));
}

} // namespace

class DiagnosticsReportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when one fails, so an
    // ffmpeg path set by one case does not carry over to the next.
    void cleanup() { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); }

    void headerLines()
    {
        const QStringList lines = reportLines({});
        // The architecture line is asked for rather than written out, because it depends on the
        // machine that runs the test. The list has no empty last entry, so the report must not end
        // in a newline.
        const QStringList expected{
            QStringLiteral("Frameloom diagnostic report"),
            QStringLiteral("Generated: 2026-03-11 09:41:02"),
            QString(),
            QStringLiteral("App version: 1.2"),
            QStringLiteral("System: Debian GNU/Linux 12 (bookworm), kernel 6.1.0"),
            SystemDescription::architectureLine(),
            QStringLiteral("ffmpeg: ffmpeg version 5.1.9"),
            QString(),
            QStringLiteral("No failed files this session."),
        };
        QCOMPARE(lines, expected);
    }

    void architectureLineIsTheMachineName()
    {
        // The tests run where they were built.
        utsname machine{};
        QCOMPARE(::uname(&machine), 0);
        QCOMPARE(SystemDescription::architectureLine(),
                 QStringLiteral("Architecture: ") + QString::fromLatin1(machine.machine));
    }

    void jobsThatDidNotFailAreLeftOut()
    {
        // E.MOV carries a detail without having failed: the status decides what is listed, not the
        // presence of a detail.
        const QList<ProxyJob> jobs{
            jobWithStatus(QStringLiteral("A.MOV"), JobStatus::queued()),
            jobWithStatus(QStringLiteral("B.MOV"), JobStatus::probing()),
            jobWithStatus(QStringLiteral("C.MOV"), JobStatus::encoding()),
            jobWithStatus(QStringLiteral("D.MOV"), JobStatus::done()),
            jobWithStatus(QStringLiteral("E.MOV"), JobStatus::skipped(), QStringLiteral("leftover detail")),
        };
        const QString report = DiagnosticsReport::reportText(jobs, fixedContext());
        QVERIFY(report.endsWith(QStringLiteral("\n\nNo failed files this session.")));
        QVERIFY(!report.contains(QStringLiteral("Failed files")));
    }

    void failedFilesSection_data()
    {
        QTest::addColumn<QList<ProxyJob>>("jobs");
        QTest::addColumn<QStringList>("section");

        // The heading counts 2 although three jobs go in, because the done one is not listed. The
        // detail splits into a, an empty line and b; the empty one goes and the others get two
        // spaces in front. The --- line needs a detail, so B002.mov ends after its status.
        QTest::newRow("blank lines in the detail are dropped, the second job has none")
            << QList<ProxyJob>{jobWithStatus(QStringLiteral("A001.MXF"), JobStatus::failed(QStringLiteral("encode error")),
                                             QStringLiteral("a\n\nb")),
                               jobWithStatus(QStringLiteral("done.mov"), JobStatus::done()),
                               jobWithStatus(QStringLiteral("B002.mov"), JobStatus::failed(QStringLiteral("no video")))}
            << QStringList{QStringLiteral("Failed files (2):"), QString(), QStringLiteral("- A001.MXF"),
                           QStringLiteral("  Failed: encode error"), QStringLiteral("  ---"), QStringLiteral("  a"),
                           QStringLiteral("  b"), QString(), QStringLiteral("- B002.mov"),
                           QStringLiteral("  Failed: no video")};
        // QString() fills the optional, so this is not the same input as a job without a detail,
        // yet neither may produce a --- line.
        QTest::newRow("an empty detail has no separator")
            << QList<ProxyJob>{jobWithStatus(QStringLiteral("C.mp4"), JobStatus::failed(QStringLiteral("probe failed")),
                                             QString())}
            << QStringList{QStringLiteral("Failed files (1):"), QString(), QStringLiteral("- C.mp4"),
                           QStringLiteral("  Failed: probe failed")};
        // Notes come after the status; those of jobs that did not fail get a section of their own.
        QTest::newRow("notes of failed and of done jobs")
            << QList<ProxyJob>{jobWithStatus(QStringLiteral("E.mov"), JobStatus::failed(QStringLiteral("x")),
                                             QStringLiteral("why"), {QStringLiteral("Its line is missing.")}),
                               jobWithStatus(QStringLiteral("F.mov"), JobStatus::done(), std::nullopt,
                                             {QStringLiteral("No timecode.")})}
            << QStringList{QStringLiteral("Failed files (1):"), QString(), QStringLiteral("- E.mov"),
                           QStringLiteral("  Failed: x"), QStringLiteral("  Note: Its line is missing."),
                           QStringLiteral("  ---"), QStringLiteral("  why"), QString(), QStringLiteral("Notes:"),
                           QString(), QStringLiteral("- F.mov"), QStringLiteral("  Done"),
                           QStringLiteral("  Note: No timecode.")};
        // The indent of two spaces is added to the two already there, which makes four before
        // "indented", and the space after that word stays. The newline at the end of the detail
        // adds no further line.
        QTest::newRow("detail lines keep their own spaces")
            << QList<ProxyJob>{jobWithStatus(QStringLiteral("D.mov"), JobStatus::failed(QStringLiteral("x")),
                                             QStringLiteral("  indented \nlast\n"))}
            << QStringList{QStringLiteral("Failed files (1):"), QString(), QStringLiteral("- D.mov"),
                           QStringLiteral("  Failed: x"), QStringLiteral("  ---"), QStringLiteral("    indented "),
                           QStringLiteral("  last")};
    }

    void failedFilesSection()
    {
        QFETCH(QList<ProxyJob>, jobs);
        QFETCH(QStringList, section);
        const QStringList lines = reportLines(jobs);
        // mid(8) runs to the end of the list, so surplus lines after the section fail the
        // comparison as well.
        QCOMPARE(lines.mid(8), section);
        QCOMPARE(lines.at(7), QString());
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version") << "1.2" << "1.2";
        QTest::newRow("no version") << "" << "1.0";
    }

    void versionText()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, expected);
        QCOMPARE(VersionInfo::versionString(shortVersion), expected);

        // The raw value goes into the context, so the fallback from an empty version to 1.0 has to
        // hold in the report too, not just in versionString.
        ReportContext context = fixedContext();
        context.shortVersion = shortVersion;
        QCOMPARE(reportLines({}, context).at(3), QStringLiteral("App version: ") + expected);
    }

    void ffmpegVersionLineOfTheResourceFolder()
    {
        // No override is in place, so this needs a working ffmpeg. Just the start is compared,
        // since the number after it depends on the installed build.
        QVERIFY(FFmpegVersion::versionLine().startsWith(QStringLiteral("ffmpeg version ")));
    }

    void ffmpegVersionLine_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prints nothing") << "exit 0"
                                        << "unavailable";
        // The text on standard error looks like a version line, so reading the wrong stream would
        // give something other than "unavailable".
        QTest::newRow("only blank lines on standard output")
            << shellPrintf("\n\n") + " ; " + shellPrintf("ffmpeg version on stderr\n") + " >&2"
            << "unavailable";
        // The empty first line is skipped, the build line is ignored, and exit status 3 does not
        // discard what was printed.
        QTest::newRow("first non-empty line, whatever the exit status")
            << shellPrintf("\nffmpeg version 9.9 fake\nbuilt with cc\n") + " ; exit 3"
            << "ffmpeg version 9.9 fake";
    }

    void ffmpegVersionLine()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // The folder object must outlive the call to versionLine, as QTemporaryDir deletes the
        // script along with itself.
        FFmpegLocator::overrideToolPathsForTesting(writeFakeTool(folder.path(), QStringLiteral("ffmpeg"), script),
                                                   QString());
        QCOMPARE(FFmpegVersion::versionLine(), expected);
    }

    void missingFFmpegIsUnavailable()
    {
        QTemporaryDir folder;
        FFmpegLocator::overrideToolPathsForTesting(folder.filePath(QStringLiteral("no-such-ffmpeg")), QString());
        QCOMPARE(FFmpegVersion::versionLine(), QStringLiteral("unavailable"));

        ReportContext context = fixedContext();
        context.ffmpegVersionLine = FFmpegVersion::versionLine();
        QCOMPARE(reportLines({}, context).at(6), QStringLiteral("ffmpeg: unavailable"));
    }
};

// QCoreApplication is enough, as no test here creates a widget. qExec returns the number of failed
// tests, which becomes the exit status.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    DiagnosticsReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnosticsreport.moc"
