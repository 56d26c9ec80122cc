/*
 * Drives DiagnosticsDialog through its widgets and checks the report it shows, copies and
 * rebuilds. The tests build a dialog from a job list, find its report view and buttons as child
 * widgets, and read the text through shownReport. New jobs come in through setJobs, which must
 * change the text when the failed files differ and leave the view alone when just the progress
 * moved. The report carries the current time, so the tests check the form of that line or drop it
 * with withoutTime.
 */
#include "AuxWindowTesting.h"
#include "TestEnvironment.h"

#include "app/DiagnosticsDialog.h"
#include "ui/WebLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

ProxyJob failedJob(const QString& fileName, const QString& detail)
{
    ProxyJob job = ProxyJob::create(QStringLiteral("/footage/") + fileName);
    job.status = JobStatus::failed(QStringLiteral("encode error"));
    job.errorDetail = detail;
    return job;
}

// The status stays as create sets it, and the report must not count it as a failure.
ProxyJob waitingJob(const QString& fileName)
{
    return ProxyJob::create(QStringLiteral("/footage/") + fileName);
}

// Looks for the title as it is at the moment and returns null if no button has it. A click changes
// the copy button's text to "Copied", so a caller that needs the button afterwards has to keep the
// pointer.
QPushButton* buttonTitled(const QWidget* window, const QString& title)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// The report without its "Generated:" line, which differs from one second to the next.
QStringList withoutTime(const QString& report)
{
    QStringList lines = report.split(QLatin1Char('\n'));
    // removeAt needs a valid index, and a report without a newline gives a list of one entry.
    if (lines.size() > 1)
        lines.removeAt(1);
    return lines;
}

} // namespace

class DiagnosticsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheReportOfItsJobs()
    {
        DiagnosticsDialog dialog({waitingJob(QStringLiteral("ok.mov")),
                                  failedJob(QStringLiteral("A001.MXF"), QStringLiteral("first\nsecond"))});
        QCOMPARE(dialog.size(), QSize(480, 420));
        const QStringList lines = dialog.shownReport().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Frameloom diagnostic report"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Generated: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
        QVERIFY(lines.at(6).startsWith(QStringLiteral("ffmpeg: ffmpeg version ")));
        QCOMPARE(lines.mid(8), (QStringList{QStringLiteral("Failed files (1):"), QString(),
                                            QStringLiteral("- A001.MXF"), QStringLiteral("  Failed: encode error"),
                                            QStringLiteral("  ---"), QStringLiteral("  first"),
                                            QStringLiteral("  second")}));

        const auto* view = dialog.findChild<QPlainTextEdit*>();
        QVERIFY(view->isReadOnly());
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Equal widths for i and W mean a fixed-pitch font: in a proportional one, four W are far
        // wider than four i.
        const QFontMetrics metrics(view->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
    }

    // The note says how to send the report: with the button that is there,
    // and where to find the maker.
    void noteSaysHowToSendTheReport()
    {
        DiagnosticsDialog dialog({});
        QVERIFY(buttonTitled(&dialog, QStringLiteral("Copy to Clipboard")));
        // One label has to hold all three texts; a match spread over several labels does not
        // count.
        bool found = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            found = found
                || (label->text().contains(QStringLiteral("press \u201cCopy to Clipboard\u201d"))
                    && label->text().contains(QStringLiteral("email"))
                    && label->text().contains(WebLinks::title(WebLinks::makerSite())));
        }
        QVERIFY(found);
    }

    void copyPutsTheFreshReportOnTheClipboard()
    {
        DiagnosticsDialog dialog({failedJob(QStringLiteral("A.mov"), QStringLiteral("detail"))});
        QPushButton* copy = buttonTitled(&dialog, QStringLiteral("Copy to Clipboard"));
        QVERIFY(copy);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Puts a known other text there first, so a click that copies nothing cannot pass.
        clipboard->setText(QStringLiteral("something else"));

        copy->click();
        const QString copied = clipboard->text();
        QVERIFY(copied.startsWith(QStringLiteral("Frameloom diagnostic report\n")));
        QVERIFY(copied.endsWith(QStringLiteral("  detail")));
        QCOMPARE(withoutTime(copied), withoutTime(dialog.shownReport()));
        QCOMPARE(copy->text(), QStringLiteral("Copied"));

        // Stays "Copied" and copies again.
        clipboard->clear();
        // The clipboard has just been emptied, so the report can be there again only through this
        // second click.
        copy->click();
        QCOMPARE(withoutTime(clipboard->text()), withoutTime(copied));
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
    }

    void rebuiltWhenTheFailedFilesChange()
    {
        DiagnosticsDialog dialog({waitingJob(QStringLiteral("a.mov"))});
        QVERIFY(dialog.shownReport().endsWith(QStringLiteral("\nNo failed files this session.")));

        dialog.setJobs({failedJob(QStringLiteral("a.mov"), QStringLiteral("broken"))});
        QVERIFY(dialog.shownReport().contains(QStringLiteral("\nFailed files (1):\n\n- a.mov\n")));

        // An empty list must bring the sentence back and not leave the former failure on show.
        dialog.setJobs({});
        QVERIFY(dialog.shownReport().endsWith(QStringLiteral("\nNo failed files this session.")));
    }

    // Setting the text of a QPlainTextEdit again drops its selection, so a selection that survives
    // setJobs shows that the text was not replaced.
    void progressAloneKeepsTheUsersSelection()
    {
        ProxyJob running = waitingJob(QStringLiteral("b.mov"));
        running.status = JobStatus::encoding();
        const ProxyJob failed = failedJob(QStringLiteral("a.mov"), QStringLiteral("broken"));
        DiagnosticsDialog dialog({failed, running});
        auto* view = dialog.findChild<QPlainTextEdit*>();
        view->selectAll();

        running.progress = 0.5;
        running.etaSeconds = 30;
        dialog.setJobs({failed, running});
        QVERIFY(view->textCursor().hasSelection());
        // selectedText gives U+2029 in place of each newline, one character for one, so the sizes
        // agree although the strings differ.
        QCOMPARE(view->textCursor().selectedText().size(), dialog.shownReport().size());
    }

    void returnCloses_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("report") << "report";
        QTest::newRow("copy button") << "Copy to Clipboard";
    }

    void returnCloses()
    {
        QFETCH(QString, focused);
        DiagnosticsDialog dialog({});
        dialog.show();
        // The focus set below needs a window that is already on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (focused == QLatin1String("report"))
            dialog.findChild<QPlainTextEdit*>()->setFocus();
        else
            buttonTitled(&dialog, focused)->setFocus();
        pressReturnIn(&dialog);
        QVERIFY(!dialog.isVisible());
        // Return must close the dialog without accepting it, whichever of the two widgets has the
        // focus.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The button still has its first title, so Return did not press it: a click would have
        // made it "Copied".
        QVERIFY(buttonTitled(&dialog, QStringLiteral("Copy to Clipboard")));
    }
};

// The dialogs are widgets, so a QApplication is needed, and it must exist before the first of them
// is built.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    DiagnosticsWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnosticswindow.moc"
