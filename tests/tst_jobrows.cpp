/*
 * Checks the rows of the job list from both ends: a test queues files in a window, drives the
 * engine or a row's own controls, then reads the result back from the row widgets, the model and
 * the engine's jobs. Rows are looked up by job id and their parts by object name, because a row
 * off screen has no widget and an earlier row pointer need not hold after the list changes. Slots
 * ending in _data fill tables of inputs and expected results for the test of the same name. Each
 * test builds its own window or job, and the stored settings are emptied before each run, so the
 * tests do not depend on their order.
 */
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "engine/BurnInEngine.h"
#include "ui/BurnInCell.h"
#include "ui/ColorRoles.h"
#include "ui/ElidedLabel.h"
#include "ui/JobListModel.h"
#include "ui/JobListView.h"
#include "ui/JobRowText.h"
#include "ui/JobRowWidget.h"
#include "ui/LinearProgressBar.h"
#include "ui/MirrorCheckBox.h"
#include "ui/PlainButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// Lets the type travel through QVariant and the test data tables, so that addColumn() and QFETCH
// accept it. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(JobStatus)
Q_DECLARE_METATYPE(ColorRole)

namespace {

// Finds a part of a row by object name and type. Renaming an object in the row breaks the tests
// that ask for it, and a part of another type counts as not found.
template <typename T>
T* part(const JobRowWidget* row, const char* name)
{
    // findChild() searches the whole tree below the row and returns null without a match. Many
    // callers use the result at once, so they have to ask for a part the row has.
    return row->findChild<T*>(QString::fromLatin1(name));
}

// Tells whether a part would be visible if the row itself were, so the answer does not depend on
// the row being on screen. A part that does not exist counts as not shown, which lets a row either
// hide a part or not have it.
bool isShownIn(const JobRowWidget* row, const char* name)
{
    const QWidget* widget = part<QWidget>(row, name);
    return widget && widget->isVisibleTo(row);
}

// Clicks the toggle and waits until the burn-in column has its full width. The click flips the
// state, so this opens the options only when they are closed. A time-out marks the test as failed
// but returns from this helper alone; the caller goes on.
void openAdvancedOptions(WindowFixture& window)
{
    window.find<QAbstractButton>("advancedToggle")->click();
    // The column does not have to reach its width at once, so the comparison is retried until it
    // holds or times out. Tests that measure or click in the column rely on this wait.
    QTRY_COMPARE(window.find<QWidget>("burnInHeader")->width(), ContentView::burnInColumnWidth);
    WindowFixture::settle();
}

} // namespace

// Each private slot is a test that Qt Test finds by name, except init() and the _data slots. A
// _data slot has to keep the exact name of its test plus the suffix, or the test runs without its
// table.
class JobRowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void rowContents_data();
    void rowContents();
    void formatETA_data();
    void formatETA();

    void rowControlsActOnTheirJob();
    void burnInCellIsInactiveWhileUnselected();
    void retryTurnsTheRowIntoAWaitingRow();
    void advancedOptionsShowTheBurnInColumn();
    void longFileNameLosesItsMiddle();
    void estimateWaitsForMeasuredProgress_data();
    void estimateWaitsForMeasuredProgress();
    void encodingTimeIsMeasuredFromTheFirstProgress();
    void rowsTellTheirPath();
    void namesakesShowTheirFolders();
    void longFailureReasonKeepsTheNameVisible();
    void listFollowsTheRunUntilTheUserScrolls();
    void onlyRowsOnScreenHaveControls();
    void removingARowKeepsTheFocusOnItsNeighbour();
    void tabReachesRowsBelowTheScreen();
    void arrowsMoveAlongARow_data();
    void arrowsMoveAlongARow();
    void controlsTellAssistiveTechnologyTheirNamesAndStates();
};

// Qt Test calls this before every test and before every row of a data table, so nothing an earlier
// window stored can change how the next one starts.
void JobRowsTest::init()
{
    QSettings("Frameloom", "Frameloom").clear();
}

// One line for each state a row can show. Values are streamed in the order of the columns and must
// have exactly the column's type, which is why a missing text is written as QString() and an
// estimate as a QVariant.
void JobRowsTest::rowContents_data()
{
    QTest::addColumn<JobStatus>("status");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QVariant>("eta");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("waitingControls");
    QTest::addColumn<double>("barValue");
    QTest::addColumn<ColorRole>("tint");
    QTest::addColumn<bool>("retry");

    // An invalid QVariant means the job has no estimate; rowContents() turns it into an empty
    // optional.
    const QVariant none;
    const QString ellipsis = QString::fromUtf8("\u2026");
    const QString dot = QString::fromUtf8("\u00B7 ");
    // barValue -1: no progress bar.
    QTest::newRow("queued") << JobStatus::queued() << 0.0 << none << "Queued" << QString() << true << -1.0
                            << ColorRole::accent << false;
    QTest::newRow("probing") << JobStatus::probing() << 0.0 << none << "Reading metadata" + ellipsis << QString()
                             << false << 0.0 << ColorRole::accent << false;
    QTest::newRow("encoding") << JobStatus::encoding() << 0.45 << QVariant(45.0) << "Encoding" + ellipsis
                              << dot + "45s left" << false << 0.45 << ColorRole::accent << false;
    QTest::newRow("encoding, no estimate") << JobStatus::encoding() << 0.1 << none << "Encoding" + ellipsis
                                           << QString() << false << 0.1 << ColorRole::accent << false;
    // One second left shows no remaining time, while 1.5 seconds, in the next line of the table,
    // shows "1s left". The limit is therefore tested on the exact estimate, before the fraction is
    // cut off.
    QTest::newRow("encoding, one second left") << JobStatus::encoding() << 0.99 << QVariant(1.0)
                                               << "Encoding" + ellipsis << QString() << false << 0.99
                                               << ColorRole::accent << false;
    QTest::newRow("encoding, 1.5 seconds left") << JobStatus::encoding() << 0.98 << QVariant(1.5)
                                                << "Encoding" + ellipsis << dot + "1s left" << false << 0.98
                                                << ColorRole::accent << false;
    QTest::newRow("encoding, endless estimate")
        << JobStatus::encoding() << 0.01 << QVariant(std::numeric_limits<double>::infinity())
        << "Encoding" + ellipsis << QString() << false << 0.01 << ColorRole::accent << false;
    QTest::newRow("done") << JobStatus::done() << 1.0 << none << "Done" << QString() << false << 1.0
                          << ColorRole::success << false;
    // A skipped job shows a full bar whatever its progress says: 0.3 goes in and 1.0 is expected.
    // The failed job below keeps its bar where it stopped, at 0.62.
    QTest::newRow("skipped") << JobStatus::skipped() << 0.3 << none << "Already done" << QString() << false << 1.0
                             << ColorRole::success << false;
    QTest::newRow("failed") << JobStatus::failed("encode error") << 0.62 << none << "Failed: encode error"
                            << QString() << false << 0.62 << ColorRole::failure << true;
}

// Brings one job into the state of the table line and compares each part of its row. The row is
// then given a context whose encoding time is exactly the minimum for an estimate; with a shorter
// time the lines that expect a remaining time would find none.
void JobRowsTest::rowContents()
{
    QFETCH(JobStatus, status);
    QFETCH(double, progress);
    QFETCH(QVariant, eta);
    QFETCH(QString, statusText);
    QFETCH(QString, remaining);
    QFETCH(bool, waitingControls);
    QFETCH(double, barValue);
    QFETCH(ColorRole, tint);
    QFETCH(bool, retry);

    WindowFixture window;
    const QUuid id = window.enqueue({"A001.MOV"}).value(0);
    // A job is waiting as soon as it is queued, so only the other states have to be set.
    if (!status.isWaiting()) {
        window.setStatus(id, status, progress,
                         eta.isValid() ? std::optional<double>(eta.toDouble()) : std::optional<double>());
    }
    JobRowWidget* row = window.row(id);
    QVERIFY(row);
    // As after a few seconds of encoding, when an estimate is trusted.
    row->setJob(window.engine().jobs().first(), JobRowContext{std::nullopt, JobRowText::minimumEstimateSeconds});

    QCOMPARE(part<ElidedLabel>(row, "name")->text(), QString("A001.MOV"));
    QCOMPARE(part<ElidedLabel>(row, "status")->text(), statusText);
    QCOMPARE(part<ElidedLabel>(row, "status")->colorRole(),
             status.isFailed() ? ColorRole::failure : ColorRole::secondary);
    QCOMPARE(isShownIn(row, "remaining"), !remaining.isEmpty());
    if (!remaining.isEmpty())
        QCOMPARE(part<QLabel>(row, "remaining")->text(), remaining);

    QCOMPARE(isShownIn(row, "include"), waitingControls);
    QCOMPARE(isShownIn(row, "remove"), waitingControls);
    // The burn-in cell stays hidden even for the waiting job, because this test never opens the
    // Advanced options.
    QVERIFY(!isShownIn(row, "burnInCell"));
    QCOMPARE(isShownIn(row, "retry"), retry);

    QCOMPARE(isShownIn(row, "progress"), barValue >= 0);
    if (barValue >= 0) {
        QCOMPARE(part<LinearProgressBar>(row, "progress")->value(), barValue);
        QCOMPARE(part<LinearProgressBar>(row, "progress")->tint(), tint);
    }
}

// Times are cut to whole units, never rounded up: 3725 seconds are 1 hour, 2 minutes and 5 seconds
// and read "1h 2m left". Seconds appear only below one minute. A time that cannot be told gives an
// empty text.
void JobRowsTest::formatETA_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0.0 << "0s left";
    QTest::newRow("seconds") << 45.0 << "45s left";
    QTest::newRow("cut, not rounded") << 59.99 << "59s left";
    QTest::newRow("one minute") << 60.0 << "1m left";
    QTest::newRow("minutes cut") << 90.0 << "1m left";
    QTest::newRow("last minute of the hour") << 3599.0 << "59m left";
    QTest::newRow("one hour") << 3600.0 << "1h 0m left";
    QTest::newRow("hours and minutes") << 3725.0 << "1h 2m left";
    QTest::newRow("hours not capped") << 90060.0 << "25h 1m left";
    // The largest double below 2^63 is 2^63 - 1024. It holds 2562047788015215 full hours and 784
    // seconds more, and 784 seconds are 13 full minutes.
    QTest::newRow("largest whole-second count") << 9223372036854774784.0 << "2562047788015215h 13m left";
    // This is the first value that no longer fits a signed 64-bit integer. Converting it would be
    // undefined behaviour in C++, so it has to be turned away before the conversion.
    QTest::newRow("2^63") << 9223372036854775808.0 << QString();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
    // Comparisons such as "less than zero" or "too large" are false for NaN, so a check that looks
    // only for bad ranges would let it through.
    QTest::newRow("not a number") << std::nan("") << QString();
    QTest::newRow("negative") << -5.0 << QString();
}

void JobRowsTest::formatETA()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(JobRowText::formatETA(seconds), text);
}

// Works on the second of two rows, so a control that acted on the first job or on both would be
// noticed.
void JobRowsTest::rowControlsActOnTheirJob()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    openAdvancedOptions(window);
    JobRowWidget* row = window.row(ids[1]);
    QVERIFY(row);

    auto* include = part<QCheckBox>(row, "include");
    auto* burnIn = part<QCheckBox>(row, "burnIn");
    auto* remove = part<PlainButton>(row, "remove");
    QCOMPARE(include->accessibleName(), QString("Include A002.MOV"));
    QCOMPARE(burnIn->accessibleName(), QString("Burn in filename and timecode for A002.MOV"));
    QCOMPARE(burnIn->toolTip(), QString("Burn in filename and timecode"));
    QCOMPARE(remove->accessibleName(), QString("Remove A002.MOV"));
    QCOMPARE(remove->symbol(), std::optional<Symbol>(Symbol::xmarkCircleFill));

    QVERIFY(include->isChecked());
    QTest::mouseClick(include, Qt::LeftButton);
    // The change has to arrive in the engine's job, leave the other job alone and come back to the
    // box. Checking the box alone would not prove that the engine knows.
    QVERIFY(!window.engine().jobs()[1].isSelected);
    QVERIFY(window.engine().jobs()[0].isSelected);
    QVERIFY(!include->isChecked());

    // From the keyboard as well.
    QTest::mouseClick(include, Qt::LeftButton);
    // The click just before ticked the job again. The burn-in box can be used only while its job
    // is selected, so without that click the key press below would do nothing.
    QVERIFY(burnIn->isEnabled());
    burnIn->setFocus();
    QTest::keyClick(burnIn, Qt::Key_Space);
    QVERIFY(!window.engine().jobs()[1].burnInEnabled);
    QVERIFY(!burnIn->isChecked());

    QTest::mouseClick(remove, Qt::LeftButton);
    // From here on rows are looked up again by id. The pointers to the removed row and its
    // controls must not be used any more.
    WindowFixture::settle();
    QCOMPARE(window.engine().jobs().size(), 1);
    QCOMPARE(window.engine().jobs()[0].id, ids[0]);
    QVERIFY(!window.row(ids[1]));
    QVERIFY(window.row(ids[0]));
}

// Unticking a job dims its burn-in cell and blocks it without changing the job's burn-in choice,
// so ticking the job again brings the cell back as it was.
void JobRowsTest::burnInCellIsInactiveWhileUnselected()
{
    WindowFixture window;
    const QUuid id = window.enqueue({"A001.MOV"}).value(0);
    openAdvancedOptions(window);
    const JobRowWidget* row = window.row(id);
    auto* cell = part<BurnInCell>(row, "burnInCell");
    QVERIFY(cell->isVisibleTo(row));
    QVERIFY(cell->isActive());
    QCOMPARE(cell->opacity(), 1.0);

    QTest::mouseClick(part<QCheckBox>(row, "include"), Qt::LeftButton);
    QVERIFY(!cell->isActive());
    QCOMPARE(cell->opacity(), 0.4);
    // The cell is inactive now, so this click has to be without effect: the job's burn-in is on
    // from the start and stays on.
    QTest::mouseClick(cell->checkBox(), Qt::LeftButton);
    QVERIFY(window.engine().jobs()[0].burnInEnabled);

    QTest::mouseClick(part<QCheckBox>(row, "include"), Qt::LeftButton);
    QVERIFY(cell->isActive());
    QCOMPARE(cell->opacity(), 1.0);
}

void JobRowsTest::retryTurnsTheRowIntoAWaitingRow()
{
    WindowFixture window;
    const QUuid id = window.enqueue({"A001.MOV"}).value(0);
    // Both choices are switched off before the job fails, to tell apart what a retry does with
    // them. Afterwards the job is selected again, but its burn-in is still off.
    window.engine().toggleBurnIn(id);
    window.engine().toggleSelected(id);
    openAdvancedOptions(window);
    window.setStatus(id, JobStatus::failed("could not read metadata"), 0.4);
    const JobRowWidget* row = window.row(id);
    // The height has to be read before the retry, since it is compared with the waiting row's
    // height at the end.
    const int failedHeight = row->height();
    QCOMPARE(part<QAbstractButton>(row, "retry")->accessibleName(), QString("Retry A001.MOV"));

    QTest::mouseClick(part<QAbstractButton>(row, "retry"), Qt::LeftButton);
    WindowFixture::settle();
    // The retry changes what the row holds, so the row is asked for again instead of trusting the
    // old pointer.
    row = window.row(id);
    QCOMPARE(part<ElidedLabel>(row, "status")->text(), QString("Queued"));
    QCOMPARE(part<ElidedLabel>(row, "status")->colorRole(), ColorRole::secondary);
    QVERIFY(!isShownIn(row, "retry"));
    QVERIFY(!isShownIn(row, "progress"));
    QVERIFY(isShownIn(row, "include"));
    QVERIFY(part<QCheckBox>(row, "include")->isChecked());
    QVERIFY(isShownIn(row, "burnInCell"));
    QVERIFY(!part<QCheckBox>(row, "burnIn")->isChecked());
    // The list gave the row the waiting row's height.
    QVERIFY(row->height() != failedHeight);
    QCOMPARE(row->height(), row->sizeHint().height());
}

// Follows the burn-in column through opening, its help, the loss and return of waiting jobs, and
// closing. The steps build on each other: the third job is encoding throughout, so it never counts
// as waiting.
void JobRowsTest::advancedOptionsShowTheBurnInColumn()
{
    WindowFixture window;
    window.view().resize(480, 700);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    window.setStatus(ids[2], JobStatus::encoding(), 0.2);
    auto* toggle = window.find<PlainButton>("advancedToggle");
    QCOMPARE(toggle->text(), QString("Advanced"));
    QCOMPARE(toggle->symbol(), std::optional<Symbol>(Symbol::chevronDown));
    QVERIFY(!window.isShown("burnInHeader"));
    QVERIFY(!isShownIn(window.row(ids[0]), "burnInCell"));

    openAdvancedOptions(window);
    QVERIFY(window.view().showAdvancedOptions());
    QCOMPARE(toggle->symbol(), std::optional<Symbol>(Symbol::chevronUp));
    QCOMPARE(window.find<PlainButton>("burnInHeader")->text(), QString("Burn-in"));
    for (const QUuid& waiting : {ids[0], ids[1]}) {
        QVERIFY(isShownIn(window.row(waiting), "burnInCell"));
        QCOMPARE(part<QWidget>(window.row(waiting), "burnInCell")->width(), ContentView::burnInColumnWidth);
    }
    // The open column concerns waiting jobs only; an encoding row gets no cell.
    QVERIFY(!isShownIn(window.row(ids[2]), "burnInCell"));

    // The header explains the column until the user clicks elsewhere.
    QTest::mouseClick(window.find<PlainButton>("burnInHeader"), Qt::LeftButton);
    QVERIFY(window.view().showBurnInHelp());
    auto* help = window.find<QWidget>("burnInHelp");
    QVERIFY(help->isVisible());
    QCOMPARE(help->findChild<QLabel*>()->text(),
             QString("Turn this off per file if you just need a smaller proxy and don't need the "
                     "filename/timecode burned into the picture."));
    // Closing the help window itself has to reset the view's flag as well, or the view would still
    // count the help as open.
    help->close();
    QVERIFY(!window.view().showBurnInHelp());

    // No waiting job: no header row, no burn-in cell; a new job brings both back, still open.
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    // With the third job encoding, no job is waiting after this line. The options themselves stay
    // open, which is why the new job gets its cell without another click on the toggle.
    window.setStatus(ids[1], JobStatus::done(), 1.0);
    QVERIFY(!window.isShown("jobListHeader"));
    const QUuid added = window.enqueue({"A004.MOV"}).value(0);
    QVERIFY(window.isShown("jobListHeader"));
    QVERIFY(window.isShown("burnInHeader"));
    QVERIFY(isShownIn(window.row(added), "burnInCell"));

    toggle->click();
    // Closing may take a while, so the cell is polled until it is hidden. The header and the
    // view's flag are checked once after that.
    QTRY_VERIFY(!isShownIn(window.row(added), "burnInCell"));
    QVERIFY(!window.isShown("burnInHeader"));
    QVERIFY(!window.view().showAdvancedOptions());
}

// A name too long for the row is cut in the middle, so that the take number and the extension at
// its end stay readable along with its start.
void JobRowsTest::longFileNameLosesItsMiddle()
{
    WindowFixture window;
    const QString name = "Interview_B_camera_" + QString(80, 'x') + "_take_12.MOV";
    const QUuid id = window.enqueue({name}).value(0);
    const QString shown = part<ElidedLabel>(window.row(id), "name")->displayedText();
    QVERIFY2(shown.startsWith("Interview_B") && shown.endsWith("take_12.MOV"), qPrintable(shown));
    // The full name would pass the check of start and end too. The ellipsis proves that the name
    // was really cut.
    QVERIFY(shown.contains(QString::fromUtf8("\u2026")));
}

// The limit belongs to the shown side: exactly the minimum time gives an estimate, a tenth of a
// second less gives none.
void JobRowsTest::estimateWaitsForMeasuredProgress_data()
{
    QTest::addColumn<double>("encodingSeconds");
    QTest::addColumn<bool>("shown");
    QTest::newRow("first report") << 0.0 << false;
    QTest::newRow("just short") << JobRowText::minimumEstimateSeconds - 0.1 << false;
    QTest::newRow("long enough") << JobRowText::minimumEstimateSeconds << true;
}

// Needs no window: it builds a job by hand and asks the text function directly, so the encoding
// time is exact and not a matter of timing.
void JobRowsTest::estimateWaitsForMeasuredProgress()
{
    QFETCH(double, encodingSeconds);
    QFETCH(bool, shown);
    ProxyJob job = ProxyJob::create("/card/A001.MOV");
    job.status = JobStatus::encoding();
    job.progress = 0.01;
    // What a starting encoder's speed promises for a 4-minute source.
    job.etaSeconds = 4860.0;
    // The estimate of 4860 seconds is 3600 + 1260, that is 1 hour and 21 minutes. Too short an
    // encoding time gives an empty optional, not an empty text.
    const std::optional<QString> text = JobRowText::remainingTimeText(job, encodingSeconds);
    QCOMPARE(text.has_value(), shown);
    if (shown)
        QCOMPARE(*text, QString::fromUtf8("\u00B7 1h 21m left"));
}

// The model's clock starts with the first report above zero, not with the change to encoding, so
// time spent before the first progress does not count towards trusting an estimate.
void JobRowsTest::encodingTimeIsMeasuredFromTheFirstProgress()
{
    WindowFixture window;
    const QUuid id = window.enqueue({"A001.MOV"}).value(0);
    const auto* model = qobject_cast<const JobListModel*>(window.listView()->model());
    window.setStatus(id, JobStatus::encoding(), 0.0, 4860.0);
    // The job is encoding and has an estimate, but its progress is still 0, so no time is counted
    // yet.
    QCOMPARE(model->context(0).encodingSeconds, 0.0);
    QVERIFY(!isShownIn(window.row(id), "remaining"));
    window.setStatus(id, JobStatus::encoding(), 0.01, 4860.0);
    // Lets a measurable time pass between the report that starts the clock and the next one, so
    // that the value read below is above zero.
    QTest::qWait(50);
    window.setStatus(id, JobStatus::encoding(), 0.02, 4000.0);
    const double measured = model->context(0).encodingSeconds;
    // The upper bound keeps the next check meaningful: the remaining time is hidden because too
    // little time was measured. The message prints the value, which depends on how fast the
    // machine is.
    QVERIFY2(measured > 0.0 && measured < JobRowText::minimumEstimateSeconds, qPrintable(QString::number(measured)));
    QVERIFY(!isShownIn(window.row(id), "remaining"));
    // A retried job starts measuring afresh.
    window.setStatus(id, JobStatus::failed("encode error"), 0.02);
    QCOMPARE(model->context(0).encodingSeconds, 0.0);
}

// The tooltip is built line by line: the path first, then for a failed job the reason, the tools'
// own message and the notes, or for a done job the notes and the path of its proxy.
void JobRowsTest::rowsTellTheirPath()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"Card A/A001.MOV", "Card A/A002.MOV"});
    QCOMPARE(window.row(ids[0])->toolTip(), window.path("Card A/A001.MOV"));
    window.setStatus(ids[1], JobStatus::failed("cannot write to /tmp/x/burnin_proxies: Read-only file system"), 0.0);
    QCOMPARE(window.row(ids[1])->toolTip(),
             window.path("Card A/A002.MOV") + "\nFailed: cannot write to /tmp/x/burnin_proxies: Read-only file system");
    QCOMPARE(part<QWidget>(window.row(ids[0]), "include")->toolTip(), QString("Include in the next run"));
    // A failure's cause in the tools' words, and what else its user should
    // know; a done job's notes too.
    window.engine().endJob(ids[1], JobEnd::failed({FailureKind::diskFull, "encode error: disk full",
                                                   "av_interleaved_write_frame(): No space left on device"},
                                                  std::nullopt, {"The source's timecode is not a time of day."}));
    // The engine was called directly and not through window.setStatus(), so the pending updates
    // have to run before the row is read.
    WindowFixture::settle();
    QCOMPARE(window.row(ids[1])->toolTip(), window.path("Card A/A002.MOV")
                                                + "\nFailed: encode error: disk full"
                                                  "\nav_interleaved_write_frame(): No space left on device"
                                                  "\nNote: The source's timecode is not a time of day.");
    window.engine().endJob(ids[0], JobEnd::done("/out/A001_proxy.mp4", {}, {"A note."}));
    WindowFixture::settle();
    QCOMPARE(window.row(ids[0])->toolTip(),
             window.path("Card A/A001.MOV") + "\nNote: A note.\nProxy: /out/A001_proxy.mp4");
    // Only namesakes carry a folder line.
    QVERIFY(!isShownIn(window.row(ids[0]), "folder"));
}

// Two files with the same name in different folders each get a line with their folder. It depends
// on the whole list, so adding or removing one job changes the row of another.
void JobRowsTest::namesakesShowTheirFolders()
{
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"Phone A/IMG_0001.MOV", "Phone A/IMG_0002.MOV"});
    QVERIFY(window.row(ids[0]));
    // The height without a folder line has to be taken before the namesake arrives; it is the
    // measure for both the growth and the return.
    const int plainHeight = window.row(ids[0])->height();
    const QUuid other = window.enqueue({"Phone B/IMG_0001.MOV"}).value(0);
    for (const auto& [id, folder] : {std::pair{ids[0], QString("Phone A")}, std::pair{other, QString("Phone B")}}) {
        const JobRowWidget* row = window.row(id);
        QVERIFY(row);
        QVERIFY(isShownIn(row, "folder"));
        QCOMPARE(part<ElidedLabel>(row, "folder")->text(), window.path(folder));
        QCOMPARE(part<ElidedLabel>(row, "folder")->colorRole(), ColorRole::secondary);
        // The row grows to hold the line.
        QVERIFY(row->height() > plainHeight);
    }
    // This file comes from the same folder as a namesake, but its own name is unique, so it gets
    // no folder line.
    QVERIFY(!isShownIn(window.row(ids[1]), "folder"));
    // With the namesake gone, the folder line goes too.
    window.engine().removeFromQueue(other);
    WindowFixture::settle();
    QVERIFY(!isShownIn(window.row(ids[0]), "folder"));
    QCOMPARE(window.row(ids[0])->height(), plainHeight);
}

// When space is short the status gives way, not the name. The label cuts only what it displays:
// its text and the row's tooltip keep the full reason.
void JobRowsTest::longFailureReasonKeepsTheNameVisible()
{
    WindowFixture window;
    const QUuid id = window.enqueue({"A001_interview.MOV"}).value(0);
    const QString reason = "cannot write to " + window.path("burnin_proxies") + ": Read-only file system";
    window.setStatus(id, JobStatus::failed(reason), 0.0);
    const JobRowWidget* row = window.row(id);
    // The displayed text equals the whole name, so nothing of it was cut.
    QCOMPARE(part<ElidedLabel>(row, "name")->displayedText(), QString("A001_interview.MOV"));
    const QString shown = part<ElidedLabel>(row, "status")->displayedText();
    QVERIFY2(shown.startsWith("Failed: cannot") && shown.endsWith(QString::fromUtf8("\u2026")), qPrintable(shown));
    QCOMPARE(part<ElidedLabel>(row, "status")->text(), "Failed: " + reason);
    QVERIFY(row->toolTip().endsWith("Failed: " + reason));
}

// While a run goes on, the list scrolls to the encoding rows. Scrolling by hand ends that for the
// rest of the run, and starting the next run switches it on again.
void JobRowsTest::listFollowsTheRunUntilTheUserScrolls()
{
    WindowFixture window;
    QStringList names;
    for (int i = 0; i < 60; ++i)
        names << QString("C%1.MOV").arg(i, 3, 10, QChar('0'));
    const QList<QUuid> ids = window.enqueue(names);
    // The run has to start before the jobs change state, since following belongs to a run.
    window.setRunning(true);
    for (int i = 0; i < 40; ++i)
        window.setStatus(ids[i], JobStatus::done(), 1.0);
    window.setStatus(ids[40], JobStatus::encoding(), 0.1);
    window.setStatus(ids[41], JobStatus::encoding(), 0.1);
    // The first encoding row is in view, and the ones after it with it.
    QVERIFY(window.row(ids[40]));
    QVERIFY(!window.row(ids[0]));

    // The user scrolls back up: the list stays there for this run.
    window.listView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    // triggerAction() emits actionTriggered, as scrolling with the mouse or the keyboard does. A
    // plain setValue() on the scroll bar would not emit it.
    WindowFixture::settle();
    window.setStatus(ids[40], JobStatus::done(), 1.0);
    window.setStatus(ids[42], JobStatus::encoding(), 0.1);
    QVERIFY(window.row(ids[0]));
    // Job 42 has just started encoding, which would have brought it into view without the scroll.
    // Having no widget shows that the list stayed at the top.
    QVERIFY(!window.row(ids[42]));

    // The next run follows its work again.
    window.setRunning(false);
    window.setRunning(true);
    window.setStatus(ids[42], JobStatus::encoding(), 0.2);
    QVERIFY(window.row(ids[42]));
}

// Row widgets exist only for rows in view, so their number depends on the height of the window and
// not on the number of jobs.
void JobRowsTest::onlyRowsOnScreenHaveControls()
{
    WindowFixture window;
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QString("Card/C%1.MOV").arg(i, 4, 10, QChar('0'));
    // The files are put in one folder and the folder itself is queued, so the engine has to find
    // all 300 in it.
    window.makeFiles(names);
    window.engine().enqueue({window.url("Card")});
    WindowFixture::settle();
    const QList<ProxyJob>& jobs = window.engine().jobs();
    QCOMPARE(jobs.size(), 300);
    const QUuid first = jobs.first().id;
    const QUuid last = jobs.last().id;

    const qsizetype onScreen = window.listView()->rowWidgets().size();
    QVERIFY(onScreen > 0);
    // A generous limit: it need not match the exact number of rows that fit, only be far below the
    // 300 jobs.
    QVERIFY(onScreen < 40);
    // Counts every row widget below the view, hidden ones too, so rows that were kept alive
    // without being on screen would show up as a difference.
    QCOMPARE(window.view().findChildren<JobRowWidget*>().size(), onScreen);
    QVERIFY(window.row(first));
    QVERIFY(!window.row(last));

    window.listView()->scrollToBottom();
    WindowFixture::settle();
    QVERIFY(window.row(last));
    QVERIFY(!window.row(first));
    // Repeated after scrolling, because rows that left the screen must not pile up beside the new
    // ones.
    QCOMPARE(window.view().findChildren<JobRowWidget*>().size(), window.listView()->rowWidgets().size());

    // A report for a job off screen shows when the job comes back into view.
    window.engine().reportProgress(first, 0.7, 20.0);
    window.listView()->scrollToTop();
    WindowFixture::settle();
    // The first row had no widget when the report came in, so the value must have been kept apart
    // from the row and applied when the row was made again.
    QCOMPARE(part<LinearProgressBar>(window.row(first), "progress")->value(), 0.7);
}

// Keyboard users can remove one job after another without searching for the focus again, although
// the button that held it goes away with its row.
void JobRowsTest::removingARowKeepsTheFocusOnItsNeighbour()
{
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV", "A004.MOV"});
    window.setStatus(ids[3], JobStatus::done(), 1.0);
    // Removes a job the way a keyboard user does. The button is looked up on each call, because
    // the rows change after every removal.
    const auto pressRemove = [&window](const QUuid& id) {
        auto* remove = part<PlainButton>(window.row(id), "remove");
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Space);
        WindowFixture::settle();
    };

    // The row that takes the removed one's place gets the focus, on the same control.
    pressRemove(ids[1]);
    QCOMPARE(window.engine().jobs().size(), 3);
    QTRY_COMPARE(QApplication::focusWidget(), part<PlainButton>(window.row(ids[2]), "remove"));
    // The done row below has no controls: the focus goes up instead.
    pressRemove(ids[2]);
    QTRY_COMPARE(QApplication::focusWidget(), part<PlainButton>(window.row(ids[0]), "remove"));
}

void JobRowsTest::tabReachesRowsBelowTheScreen()
{
    // The smallest window shows two rows of the eight.
    WindowFixture window;
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << QString("A%1.MOV").arg(i, 3, 10, QChar('0'));
    const QList<QUuid> ids = window.enqueue(names);
    window.setStatus(ids[4], JobStatus::done(), 1.0);
    // Makes sure that the last row has no widget yet, so Tab can reach it only if the list brings
    // it into view on the way.
    QVERIFY(!window.row(ids[7]));

    part<QCheckBox>(window.row(ids[0]), "include")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    // Notes the name of each focused control until the focus leaves the list for the selection
    // toggle in the control bar. It also ends when nothing has the focus, and the comparison below
    // then fails on the missing names.
    while (QWidget* focused = QApplication::focusWidget()) {
        if (focused->objectName() == "selectionToggle")
            break;
        reached << focused->accessibleName();
        QTest::keyClick(focused, Qt::Key_Tab);
        WindowFixture::settle();
        // Ends the loop if Tab goes round without ever reaching the toggle. Eight stops are
        // expected, so 40 leaves ample room.
        QVERIFY2(reached.size() < 40, qPrintable(reached.join(", ")));
    }
    // One stop a row. The done row has no control; Tab stops on its status.
    QStringList expected;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7})
        expected << (i == 4 ? QString("Done") : "Include " + names[i]);
    QCOMPARE(reached, expected);
    // And back up from the control bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Going backwards enters the row at its one Tab stop, not at its last control.
    QCOMPARE(QApplication::focusWidget()->accessibleName(), "Include " + names[7]);
    // Seven steps lead from the eighth row to the first, one for each row, the done one included.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->accessibleName(), "Include " + names[0]);
    // From a control inside a row, Tab goes on to the next row.
    part<PlainButton>(window.row(ids[0]), "remove")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->accessibleName(), "Include " + names[1]);
}

void JobRowsTest::arrowsMoveAlongARow_data()
{
    // The row's state, with the Advanced options open or not, and the
    // controls Right reaches from the row's Tab stop, in order.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QStringList>("controls");
    // The first name in each list is the Tab stop itself, so a row with a single control has a
    // list of one.
    QTest::newRow("waiting") << "waiting" << false << QStringList{"Include A001.MOV", "Remove A001.MOV"};
    QTest::newRow("waiting, Advanced")
        << "waiting" << true
        << QStringList{"Include A001.MOV", "Burn in filename and timecode for A001.MOV", "Remove A001.MOV"};
    // Burn-in is for ticked rows only.
    QTest::newRow("unticked, Advanced") << "unticked" << true << QStringList{"Include A001.MOV", "Remove A001.MOV"};
    QTest::newRow("failed") << "failed" << false << QStringList{"Retry A001.MOV"};
    QTest::newRow("done") << "done" << false << QStringList{"Done"};
}

// Tab moves between rows and the arrows within one. Right is walked to the end first and Left back
// from there, so the second walk needs the focus where the first one left it.
void JobRowsTest::arrowsMoveAlongARow()
{
    QFETCH(QString, state);
    QFETCH(bool, advanced);
    QFETCH(QStringList, controls);
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    if (state == "unticked")
        window.engine().toggleSelected(ids[0]);
    else if (state == "failed")
        window.setStatus(ids[0], JobStatus::failed("encode error"), 0.25);
    else if (state == "done")
        window.setStatus(ids[0], JobStatus::done(), 1.0);
    if (advanced)
        openAdvancedOptions(window);
    WindowFixture::settle();
    // The row's stop, as Tab reaches it from the control before the rows.
    QWidget* first = window.row(ids[0])->focusableControls().first();
    // The first focusable control may be hidden or not take Tab, so the focus chain is followed to
    // the first one that is visible and does. The chain is a ring, so the loop relies on there
    // being such a control.
    while (!(first->isVisible() && (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);
    // Returns the name at the start and the name after each key press, thus one more name than
    // there are steps.
    const auto walk = [](Qt::Key key, qsizetype steps) {
        QStringList reached{QApplication::focusWidget()->accessibleName()};
        for (qsizetype i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            reached << QApplication::focusWidget()->accessibleName();
        }
        return reached;
    };
    // One more press at the end stays there.
    QStringList forwards = controls;
    forwards << controls.last();
    // As many presses as controls is one more than needed to reach the last. For a waiting row the
    // two presses give Include, Remove, Remove.
    QCOMPARE(walk(Qt::Key_Right, controls.size()), forwards);
    QStringList backwards = controls;
    std::reverse(backwards.begin(), backwards.end());
    backwards << controls.first();
    QCOMPARE(walk(Qt::Key_Left, controls.size()), backwards);
}

// Reads the controls through Qt's accessibility interfaces, as a screen reader does, and checks
// names, roles, states and actions. One job has failed and the other is waiting and unticked,
// which covers both kinds of row.
void JobRowsTest::controlsTellAssistiveTechnologyTheirNamesAndStates()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    window.setStatus(ids[0], JobStatus::failed("encode error"), 0.25);
    window.engine().toggleSelected(ids[1]);
    openAdvancedOptions(window);
    // Qt creates the interface on request and keeps it in its own cache. The test must not delete
    // it, nor use it after its widget is gone.
    const auto accessible = [](QObject* object) { return QAccessible::queryAccessibleInterface(object); };

    QAccessibleInterface* include = accessible(part<QCheckBox>(window.row(ids[1]), "include"));
    QCOMPARE(include->role(), QAccessible::CheckBox);
    QCOMPARE(include->text(QAccessible::Name), QString("Include A002.MOV"));
    QVERIFY(!include->state().checked);
    QVERIFY(include->state().checkable);
    // Toggled as a screen reader toggles it, the box goes through the engine like a click.
    include->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The action has to reach the engine's job and not merely flip the box. It is toggled back
    // afterwards, since the burn-in checks below need the job unticked.
    QVERIFY(window.engine().jobs()[1].isSelected);
    QVERIFY(include->state().checked);
    include->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!window.engine().jobs()[1].isSelected);
    QAccessibleInterface* burnIn = accessible(part<QCheckBox>(window.row(ids[1]), "burnIn"));
    // Disabled but still checked: unticking the job leaves its burn-in choice as it was.
    QVERIFY(burnIn->state().checked);
    // Unselected, the job's burn-in box cannot be changed.
    QVERIFY(burnIn->state().disabled);
    QCOMPARE(accessible(part<PlainButton>(window.row(ids[1]), "remove"))->role(), QAccessible::Button);
    QAccessibleInterface* retry = accessible(part<QPushButton>(window.row(ids[0]), "retry"));
    QCOMPARE(retry->text(QAccessible::Name), QString("Retry A001.MOV"));
    // Why it failed, with its "Retry" and with its row, whose name is the file's.
    QCOMPARE(retry->text(QAccessible::Description), QString("Failed: encode error"));
    QAccessibleInterface* failedRow = accessible(window.row(ids[0]));
    QCOMPARE(failedRow->role(), QAccessible::ListItem);
    QCOMPARE(failedRow->text(QAccessible::Name), QString("A001.MOV"));
    QCOMPARE(failedRow->text(QAccessible::Description), QString("Failed: encode error"));
    QCOMPARE(accessible(window.row(ids[1]))->text(QAccessible::Description), QString("Queued"));
    // A chosen row says so.
    QVERIFY(failedRow->state().selectable && !failedRow->state().selected);
    // This is the selection of the list, which is separate from the job's isSelected that the
    // include box sets. Row 0 is the failed job; the other row must not change with it.
    window.listView()->selectionModel()->select(window.listView()->model()->index(0, 0), QItemSelectionModel::Select);
    QVERIFY(failedRow->state().selected);
    QVERIFY(!accessible(window.row(ids[1]))->state().selected);
    QVERIFY(retry->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Bars say how far they are, as a share of 100.
    QAccessibleInterface* rowBar = accessible(part<LinearProgressBar>(window.row(ids[0]), "progress"));
    QCOMPARE(rowBar->role(), QAccessible::ProgressBar);
    QCOMPARE(rowBar->text(QAccessible::Name), QString("Progress of A001.MOV"));
    // The failed job stopped at a progress of 0.25, which its bar tells as 25 of 100.
    QCOMPARE(rowBar->valueInterface()->currentValue().toDouble(), 25.0);
    QAccessibleInterface* overall = accessible(window.find<LinearProgressBar>("overallProgress"));
    QCOMPARE(overall->text(QAccessible::Name), QString("Overall progress"));
    // The failed job counts whole, the waiting one not at all.
    QCOMPARE(overall->valueInterface()->currentValue().toDouble(), 50.0);
    // Over two jobs that is (1 + 0) / 2, hence 50 of 100. The failed job's own progress of 0.25
    // does not enter into it, and the unticked job still counts as one of the two.
    QCOMPARE(overall->valueInterface()->maximumValue().toDouble(), 100.0);
    QCOMPARE(overall->text(QAccessible::Value), QString("50%"));
}

// The settings are dealt with first, before the application object exists and before init() clears
// them for the first test. A main() made by QTEST_MAIN would leave no place for that call.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    JobRowsTest test;
    // Returns the number of failed tests, or another non-zero value on an error, so the exit code
    // is 0 only when the run passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobrows.moc"
