/*
 * Drives the main window of the burn-in proxy application through Qt Test and checks what a user
 * would see: which parts show, what the labels say, where the keyboard focus goes and what a drop
 * adds. A test that needs a window builds its own WindowFixture, changes jobs through its engine
 * or sends input events, then looks widgets up by object name. Engine changes are usually followed
 * by settle(), and searches by waitForSearches(), because the window catches up through the event
 * loop. State that outlives a window is the stored settings, which init() clears, and the folder
 * tree, which is built once and only read.
 */
#include "FakeOpener.h"
#include "FileManagerRecorder.h"
#include "FolderTree.h"
#include "TestEnvironment.h"
#include "ThemePalettes.h"
#include "WindowFixture.h"

#include "engine/BurnInEngine.h"
#include "engine/QualityPreset.h"
#include "ui/ColorRoles.h"
#include "ui/ElidedLabel.h"
#include "ui/EnqueueNotice.h"
#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"
#include "ui/LinearProgressBar.h"
#include "ui/NoticeBanner.h"
#include "ui/PlainButton.h"
#include "ui/PlainLinkText.h"
#include "ui/QueueActions.h"
#include "ui/RunEstimate.h"
#include "ui/SearchNotice.h"
#include "ui/SegmentedControl.h"
#include "ui/WebLinks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Lets the preset travel in a QVariant, which is how QTest::addColumn and QFETCH hand the rows of
// smallestWindowShowsARow_data() to its test.
Q_DECLARE_METATYPE(QualityPreset)

namespace {

// Looks the widget up by its base class, so it serves push buttons and other kinds of button
// alike. The result is dereferenced without a check: the name must belong to a button of this
// window.
QString buttonText(WindowFixture& window, const QString& objectName)
{
    return window.find<QAbstractButton>(objectName)->text();
}

double overallProgress(WindowFixture& window)
{
    return window.find<LinearProgressBar>("overallProgress")->value();
}

QString exportPath(WindowFixture& window)
{
    return window.find<ElidedLabel>("exportPath")->text();
}

// The seconds of the summary's "· 15s left", or -1 when it shows no such text.
int secondsLeftShown(WindowFixture& window)
{
    // The pattern is anchored at both ends and takes whole seconds only, so "· 15s left" gives 15,
    // while a text in another unit or with anything around it does not match.
    const QRegularExpressionMatch match = QRegularExpression(QString::fromUtf8("^\u00B7 (\\d+)s left$"))
                                              .match(window.find<QLabel>("runTimeLeft")->text());
    // A hidden label may still hold the text of an earlier moment, so visibility counts as well as
    // the match. Minus one cannot be mistaken for a time, since the pattern has no sign.
    return window.isShown("runTimeLeft") && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Sends a drag carrying mimeData onto the window, as the window system does.
bool dragEnter(ContentView& view, QMimeData* mimeData)
{
    // The offer includes Move and Link beside Copy, so the view has a choice to make; drop() below
    // checks that it does not choose Move. The point lies inside the window's 480 by 460 default
    // size.
    QDragEnterEvent enter(QPoint(240, 300), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mimeData,
                          Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once instead of queueing, so the answer can be read from the event on
    // the stack right after the call.
    QCoreApplication::sendEvent(&view, &enter);
    return enter.isAccepted();
}

bool drop(ContentView& view, QMimeData* mimeData)
{
    QDropEvent dropped(QPointF(240, 300), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mimeData, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &dropped);
    // A source that is told its data was moved may delete the originals, which here would be the
    // user's footage. A drop therefore counts as taken only if it was accepted with another action
    // than Move.
    return dropped.isAccepted() && dropped.dropAction() != Qt::MoveAction;
}

// Made once: it takes a moment.
const FolderTree& folderTree()
{
    // Built on the first call and kept until the program ends, so the tests that search it share
    // one tree. They must not change its content, or later tests would find something else.
    static const FolderTree tree;
    return tree;
}

QMessageBox* nestedVideosOffer(WindowFixture& window)
{
    // Null until the window has put the offer up, which makes it usable as a condition to poll.
    // The search goes through the view's descendants, so the box has to be a child of the window's
    // view.
    return window.view().findChild<QMessageBox*>("nestedVideosOffer");
}

// The names come in queue order, so callers can compare positions; where the order inside a folder
// does not matter they sort the list first.
QStringList jobNames(const BurnInEngine& engine)
{
    QStringList names;
    for (const ProxyJob& job : engine.jobs())
        names << job.sourceName();
    return names;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row. A
// new test must be declared here under "private slots", or it is not run.
class ContentViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void emptyQueueShowsHeaderAndDropZoneOnly();
    void unselectedWaitingJob();
    void selectAllAndSelectNone();
    void finishedJobs();
    void overallProgressCountsFinishedJobsAsWhole();
    void controlBarIsHiddenDuringARun();
    void choosingAPresetShowsItsDescription();
    void returnKeyFollowsTheFocus_data();
    void returnKeyFollowsTheFocus();
    void focusGoesToTheNextStepWhenItsButtonGoes_data();
    void focusGoesToTheNextStepWhenItsButtonGoes();
    void addingIsAlwaysReachable();
    void windowSize();
    void smallestWindowShowsARow_data();
    void smallestWindowShowsARow();
    void exportLineNamesTheFoldersTheRunTakes();
    void runTimeLeftCountsTheJobsOfTheRun_data();
    void runTimeLeftCountsTheJobsOfTheRun();
    void showInFolderOpensWhereTheLastProxyWent();
    void showInFolderSelectsTheLastProxy_data();
    void showInFolderSelectsTheLastProxy();
    void showInFolderWithNothingToOpenItNamesTheFolder_data();
    void showInFolderWithNothingToOpenItNamesTheFolder();
    void helpButtonAsksForHelp();
    void creditLinkLooksLikeItsRowAndPointsToTheMaker();

    void dropAddsEachItemByItself();
    void refusedDrags_data();
    void refusedDrags();
    void frameShowsWhileFilesAreDraggedOver();
    void tabFollowsTheScreenTopToBottom();
    void textIsReadableInEveryTheme_data();
    void textIsReadableInEveryTheme();
    void noticeSaysWhatWasLeftOut_data();
    void noticeSaysWhatWasLeftOut();
    void dropThatLeavesItemsOutSaysSo();
    void windowAnswersWhileATreeIsSearched();
    void searchNoticeNamesWhatIsSearched_data();
    void searchNoticeNamesWhatIsSearched();
    void cancelledSearchAddsNothing_data();
    void cancelledSearchAddsNothing();
    void searchNoticeFloatsAboveTheOtherNotice();
    void addFilesChoosesSeveralFiles();
    void addFolderChoosesAFolder();
};

void ContentViewTest::init()
{
    // Runs before each test and before each row of a table, so nothing stored by an earlier
    // window, such as a chosen preset, decides how the next one starts.
    QSettings("Frameloom", "Frameloom").clear();
}

void ContentViewTest::emptyQueueShowsHeaderAndDropZoneOnly()
{
    WindowFixture window;
    QVERIFY(window.find<QLabel>("appTitle")->isVisible());
    QCOMPARE(window.find<QLabel>("appTitle")->text(), QString("Frameloom"));
    QVERIFY(window.isShown("qualityPicker"));
    QVERIFY(window.isShown("helpButton"));
    QVERIFY(window.isShown("dropZone"));
    QCOMPARE(window.find<QLabel>("dropInvitation")->text(),
             QString("Drop a large video file (or a folder of them) to make burned-in proxies."));
    // The list, the control bar and the summary are about jobs, so with none in the queue they
    // stay hidden and the drop zone has their place.
    QVERIFY(!window.isShown("jobList"));
    QVERIFY(!window.isShown("controlBar"));
    QVERIFY(!window.isShown("summaryBar"));
}

void ContentViewTest::unselectedWaitingJob()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV"});
    // New jobs arrive selected, so a single toggle leaves this one waiting and unselected. That is
    // the state in which there is a list to show but nothing for "Go" to do.
    window.engine().toggleSelected(ids[0]);
    WindowFixture::settle();

    QVERIFY(!window.isShown("dropZone"));
    QVERIFY(window.isShown("jobListHeader"));
    QVERIFY(window.isShown("selectionToggle"));
    QCOMPARE(buttonText(window, "selectionToggle"), QString("Select All"));
    QVERIFY(window.isShown("hint"));
    QCOMPARE(window.find<QLabel>("hint")->text(), QString("Drop more to add to the queue"));
    QVERIFY(!window.isShown("clearCompleted"));
    QVERIFY(!window.isShown("go"));
    QVERIFY(window.isShown("summaryBar"));
    QCOMPARE(window.find<QLabel>("doneCount")->text(), QString("0 of 1 done"));
}

void ContentViewTest::selectAllAndSelectNone()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    // A job that is no longer waiting is neither counted nor changed.
    window.setStatus(ids[2], JobStatus::encoding(), 0.3);
    auto* toggle = window.find<QPushButton>("selectionToggle");
    QCOMPARE(toggle->text(), QString("Select None"));
    QVERIFY(window.isShown("go"));

    // Of the three jobs two are still waiting and both are selected, so the click clears those
    // two. The encoding job keeps its selection, which shows that the button works on waiting jobs
    // only.
    toggle->click();
    WindowFixture::settle();
    QVERIFY(!window.engine().jobs()[0].isSelected);
    QVERIFY(!window.engine().jobs()[1].isSelected);
    QVERIFY(window.engine().jobs()[2].isSelected);
    QCOMPARE(toggle->text(), QString("Select All"));
    QVERIFY(!window.isShown("go"));

    // One selected of two waiting: the button selects the rest.
    window.engine().toggleSelected(ids[0]);
    WindowFixture::settle();
    QCOMPARE(toggle->text(), QString("Select All"));
    QVERIFY(window.isShown("go"));
    toggle->click();
    WindowFixture::settle();
    QVERIFY(window.engine().jobs()[1].isSelected);
    QCOMPARE(toggle->text(), QString("Select None"));
}

void ContentViewTest::finishedJobs()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    window.setStatus(ids[1], JobStatus::failed("encode error"), 0.25);

    QCOMPARE(window.find<QLabel>("doneCount")->text(), QString("1 of 2 done, 1 failed"));
    // The failed job stopped at 0.25 but is over, so it counts as 1: (1 + 1) / 2 is 1.0. The count
    // beside it still tells the two apart, with one done and one failed.
    QCOMPARE(overallProgress(window), 1.0);
    QVERIFY(window.isShown("clearCompleted"));
    QVERIFY(!window.isShown("jobListHeader"));
    QVERIFY(!window.isShown("selectionToggle"));
    QVERIFY(!window.isShown("go"));

    // The failure stays, with its reason, until it is asked to go.
    window.find<QPushButton>("clearCompleted")->click();
    WindowFixture::settle();
    QCOMPARE(window.engine().jobs().size(), 1);
    QCOMPARE(window.engine().jobs().first().id, ids[1]);
    QVERIFY(!window.isShown("clearCompleted"));
    // This action goes further than the "Clear Completed" button, which took the done job and left
    // the failed one. It removes the failure too, and with the queue empty the window goes back to
    // the drop zone.
    window.view().queueActions()->clearFinishedAction()->trigger();
    WindowFixture::settle();
    QVERIFY(window.engine().jobs().isEmpty());
    QVERIFY(window.isShown("dropZone"));
    QVERIFY(!window.isShown("summaryBar"));
}

void ContentViewTest::overallProgressCountsFinishedJobsAsWhole()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    QCOMPARE(overallProgress(window), 0.0);
    // With the failure set next, the bar is the mean over the three jobs: 0 for the waiting one,
    // 0.5 for the encoding one and 1 for the failed one, whatever its own 0.1 says. That makes 1.5
    // / 3, or 0.5.
    window.setStatus(ids[1], JobStatus::encoding(), 0.5, 30.0);
    window.setStatus(ids[2], JobStatus::failed("encode error"), 0.1);
    QCOMPARE(overallProgress(window), 0.5);
    // A skipped job is reported as done, not as failed and not as a group of its own, hence "1 of
    // 3 done" although no job has the done status.
    window.setStatus(ids[0], JobStatus::skipped(), 1.0);
    QCOMPARE(window.find<QLabel>("doneCount")->text(), QString("1 of 3 done, 1 failed"));
}

void ContentViewTest::controlBarIsHiddenDuringARun()
{
    WindowFixture window;
    window.enqueue({"A001.MOV"});
    auto* go = window.find<QPushButton>("go");
    // The spy stays on "Go" for the whole test, so it would also catch a press that reaches the
    // button while its bar is hidden.
    QSignalSpy pressed(go, &QAbstractButton::clicked);
    QVERIFY(window.isShown("go"));

    QVERIFY(!window.isShown("runBar"));
    auto* picker = window.find<SegmentedControl>("qualityPicker");
    QVERIFY(picker->isEnabled());
    QVERIFY(picker->toolTip().isEmpty());

    window.setRunning(true);
    QVERIFY(!window.isShown("controlBar"));
    // "Stop" takes its place.
    QVERIFY(window.isShown("runBar"));
    auto* stop = window.find<QPushButton>("stop");
    QCOMPARE(stop->text(), QString("Stop"));
    QVERIFY(stop->isEnabled());
    // The rest of the window stays; the preset waits for the next run, and says so.
    QVERIFY(window.isShown("jobListHeader"));
    QVERIFY(window.isShown("summaryBar"));
    QVERIFY(window.isShown("qualityPicker"));
    QVERIFY(!picker->isEnabled());
    QCOMPARE(picker->toolTip(),
             QString("The quality preset applies to the next run; choose it when this run has ended."));

    // Return means "Go" when no run is on. During a run it must do nothing, or a second run could
    // be asked for. The button must not be down right after the key, and no click may follow once
    // the events have been handled.
    QTest::keyClick(&window.view(), Qt::Key_Return);
    QVERIFY(!go->isDown());
    WindowFixture::settle();
    QCOMPARE(pressed.count(), 0);

    window.setRunning(false);
    QVERIFY(window.isShown("controlBar"));
    QVERIFY(!window.isShown("runBar"));
    QVERIFY(picker->isEnabled());
    QVERIFY(picker->toolTip().isEmpty());
    QTest::keyClick(&window.view(), Qt::Key_Return);
    // The same key works again after the run, which shows that the silence above came from the run
    // and not from a key that never arrived. The click may come a moment after the key, so the
    // count is polled.
    QTRY_COMPARE(pressed.count(), 1);
}

void ContentViewTest::choosingAPresetShowsItsDescription()
{
    {
        // A screen reader sees the presets as radio buttons and chooses one through the engine.
        WindowFixture window;
        // Goes through Qt's accessibility interface instead of the widget, as assistive software
        // does: it needs the role, the name, the checked state and a press action to offer the
        // segment as a choice.
        QAccessibleInterface* tiny
            = QAccessible::queryAccessibleInterface(window.find<SegmentedControl>("qualityPicker")->segment(2));
        QCOMPARE(tiny->role(), QAccessible::RadioButton);
        QCOMPARE(tiny->text(QAccessible::Name), QString("tiny"));
        QVERIFY(!tiny->state().checked);
        tiny->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(window.engine().qualityPreset(), QualityPreset::tiny);
        QVERIFY(tiny->state().checked);
        // Put back because init() does not run between the two windows of this test, and the
        // second one is expected to start with the first segment, "standard".
        window.engine().setQualityPreset(QualityPreset::standard);
    }
    WindowFixture window;
    auto* picker = window.find<SegmentedControl>("qualityPicker");
    auto* description = window.find<QLabel>("presetDescription");
    QCOMPARE(picker->segment(0)->text(), QString("standard"));
    QCOMPARE(picker->segment(1)->text(), QString("smaller"));
    QCOMPARE(picker->segment(2)->text(), QString("tiny"));
    QCOMPARE(picker->currentIndex(), 0);
    QVERIFY(!description->text().contains("harder to read"));

    picker->segment(2)->click();
    QCOMPARE(window.engine().qualityPreset(), QualityPreset::tiny);
    QCOMPARE(picker->currentIndex(), 2);
    QVERIFY(picker->segment(2)->isChecked());
    QVERIFY(!picker->segment(0)->isChecked());
    QCOMPARE(description->text(), QualityPresets::descriptionText(QualityPreset::tiny));
    QVERIFY(description->text().contains("Text is harder to read at this size"));

    // Clicking the chosen segment again keeps it chosen.
    picker->segment(2)->click();
    QVERIFY(picker->segment(2)->isChecked());
}

void ContentViewTest::returnKeyFollowsTheFocus_data()
{
    // An empty name means that the view itself has the focus. "pressesGo" is false where the
    // focused widget is a button of its own, which the key must then press in place of "Go".
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("pressesGo");
    QTest::newRow("nothing focused") << "" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << "" << int(Qt::Key_Enter) << true;
    // A check box is no button one presses: Return still means Go.
    QTest::newRow("include box") << "include" << int(Qt::Key_Return) << true;
    QTest::newRow("Show in Folder") << "reveal" << int(Qt::Key_Return) << false;
    QTest::newRow("Advanced") << "advancedToggle" << int(Qt::Key_Return) << false;
    QTest::newRow("Advanced, keypad Enter") << "advancedToggle" << int(Qt::Key_Enter) << false;
    QTest::newRow("Select None") << "selectionToggle" << int(Qt::Key_Return) << false;
}

void ContentViewTest::returnKeyFollowsTheFocus()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, pressesGo);
    FakeOpener opener;
    WindowFixture window;
    window.view().resize(480, 600);
    window.enqueue({"A001.MOV", "A002.MOV"});
    auto* go = window.find<QPushButton>("go");
    QSignalSpy goPressed(go, &QAbstractButton::clicked);
    QWidget* target = focused.isEmpty() ? static_cast<QWidget*>(&window.view()) : window.find<QWidget>(focused);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    // Guards the rest of the test: if the widget did not get the focus, the key would be tried in
    // another situation than the row describes and could pass for the wrong reason.
    QCOMPARE(QApplication::focusWidget(), target);
    auto* button = qobject_cast<QAbstractButton*>(target);
    // A spy needs an object to watch, so where the target is no button it watches "Go" a second
    // time. The sum below leaves that spy out, so one click is not counted twice.
    QSignalSpy buttonPressed(button ? button : go, &QAbstractButton::clicked);

    // Enter on the number pad comes with the keypad modifier on a real keyboard, so the simulated
    // key carries it too.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Waits until one click has happened on either button, then the next line tells which. For
    // "Show in Folder" that is 0 on "Go" plus 1 on the button; for the include box it is 1 on
    // "Go", and the box's own clicks are not added.
    QTRY_COMPARE(goPressed.size() + (button && !pressesGo ? buttonPressed.size() : 0), 1);
    QCOMPARE(goPressed.size(), pressesGo ? 1 : 0);
}

void ContentViewTest::focusGoesToTheNextStepWhenItsButtonGoes_data()
{
    // The button pressed from the keyboard, whether the waiting file is
    // ticked, and where the focus goes when the button is gone: "go", the
    // view itself (no button), or the include box of the file named.
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Stop") << "stop" << true << "go";
    // The run of the ticked file fails: nothing is left to go.
    QTest::newRow("Go") << "go" << true << "view";
    QTest::newRow("Retry") << "retry" << true << "A001.MOV";
    QTest::newRow("Retry, nothing else ticked") << "retry" << false << "A001.MOV";
    QTest::newRow("Clear Completed") << "clearCompleted" << true << "go";
    QTest::newRow("Clear Completed, nothing ticked") << "clearCompleted" << false << "A003.MOV";
}

void ContentViewTest::focusGoesToTheNextStepWhenItsButtonGoes()
{
    QFETCH(QString, pressed);
    QFETCH(bool, ticked);
    QFETCH(QString, focused);
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    // With one failed, one done and one waiting job, "Retry", "Clear Completed" and, if the third
    // is ticked, "Go" are on screen together, so the rows of the table can share this setup.
    window.setStatus(ids[0], JobStatus::failed("encode error"), 0.3);
    window.setStatus(ids[1], JobStatus::done(), 1.0);
    if (!ticked)
        window.engine().toggleSelected(ids[2]);
    const bool stops = pressed == "stop";
    if (stops)
        window.setRunning(true);
    // "Retry" belongs to a job's row, so it is looked for inside the row of the failed job and not
    // in the whole window.
    QAbstractButton* button = pressed == "retry" ? window.row(ids[0])->findChild<QPushButton*>("retry")
                                                 : window.find<QAbstractButton>(pressed);
    QVERIFY(button && button->isVisible());
    button->setFocus(Qt::TabFocusReason);
    // Space presses the focused button itself. Return would not do as well here, since the view
    // gives it a meaning of its own.
    QTest::keyClick(button, Qt::Key_Space);
    WindowFixture::settle();
    // The fixture started this run, so the fixture also has to end it; the control bar with "Go"
    // comes back only then, and the focus can move there.
    if (stops)
        window.setRunning(false);
    // The "Go" row starts a real run in the engine, which has to end before the focus is judged.
    // The limit is well above the usual wait of QTRY_VERIFY to leave room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isRunning(), 20000);

    auto* go = window.find<QPushButton>("go");
    // Turns the name in the table into a widget. "A001.MOV" is the first job and any other file
    // name means the third, whose ids still hold after "Clear Completed" has taken the second
    // away.
    QWidget* expected = go;
    if (focused == "view")
        expected = &window.view();
    else if (focused != "go")
        expected = window.row(ids[focused == "A001.MOV" ? 0 : 2])->findChild<QWidget*>("include");
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    // Return goes on with the next step: "Go", wherever it is shown.
    QSignalSpy goPressed(go, &QAbstractButton::clicked);
    // Read before the key is sent, because a press of "Go" starts a run and the run hides the
    // button.
    const bool goShown = go->isVisible();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(goPressed.size(), goShown ? 1 : 0);
    // The focus must not have fallen on a neighbour that also reacts to Return: the key may open
    // neither the help nor the "Add…" menu.
    QVERIFY(!window.helpState().showHelp());
    QVERIFY(!window.find<QPushButton>("addMore")->menu()->isVisible());
}

// Add Files… and Add Folder… are in reach with rows in the queue, during a
// run too, and their keys work anywhere in the window.
void ContentViewTest::addingIsAlwaysReachable()
{
    WindowFixture window;
    window.enqueue({"A001.MOV"});
    QAction* addFiles = window.view().addFilesAction();
    QAction* addFolder = window.view().addFolderAction();
    QCOMPARE(addFiles->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(addFolder->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    for (const bool running : {false, true}) {
        window.setRunning(running);
        QVERIFY(window.isShown("addMore"));
        // Comparing the whole list of actions checks their order as well, and that the menu holds
        // the same action objects as the view, so the menu entry and the shortcut cannot drift
        // apart.
        QCOMPARE(window.find<QPushButton>("addMore")->menu()->actions(), (QList<QAction*>{addFiles, addFolder}));
    }
    QSignalSpy chosen(addFolder, &QAction::triggered);
    // The key goes to the view, not to the button or its menu, so the action must answer as a
    // shortcut of the window.
    QTest::keyClick(&window.view(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(chosen.size(), 1);
    // The dialog it opened adds what it chose as a drop would.
    auto* dialog = window.view().findChild<QFileDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    // Closes the dialog without a choice, so nothing is added and no dialog stays open over the
    // window when the test ends.
    dialog->reject();
    window.setRunning(false);
}

void ContentViewTest::windowSize()
{
    WindowFixture window;
    QCOMPARE(window.view().sizeHint(), QSize(480, 460));
    QCOMPARE(window.view().minimumSize(), QSize(480, 360));
    // Smaller than the minimum both ways, so Qt holds the window at 480 by 360 instead of taking
    // 300 by 200.
    window.view().resize(300, 200);
    QCOMPARE(window.view().size(), QSize(480, 360));
}

void ContentViewTest::smallestWindowShowsARow_data()
{
    QTest::addColumn<QualityPreset>("preset");
    QTest::newRow("standard") << QualityPreset::standard;
    QTest::newRow("tiny, the longest description") << QualityPreset::tiny;
}

void ContentViewTest::smallestWindowShowsARow()
{
    QFETCH(QualityPreset, preset);
    WindowFixture window;
    window.engine().setQualityPreset(preset);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    // A height of 100 cannot be had, so the window takes the smallest its content allows. That may
    // be more than 360 when a long preset description needs several lines, which is why the last
    // check is "at least" and not "equal".
    window.view().resize(480, 100);
    WindowFixture::settle();
    const JobListView* list = window.listView();
    const JobRowWidget* row = window.row(ids[0]);
    QVERIFY(row);
    QVERIFY2(list->viewport()->height() >= row->height(),
             qPrintable(QString("%1 < %2").arg(list->viewport()->height()).arg(row->height())));
    QVERIFY(window.view().height() >= 360);
}

void ContentViewTest::exportLineNamesTheFoldersTheRunTakes()
{
    WindowFixture window;
    QVERIFY(!window.isShown("reveal"));
    QVERIFY(!window.isShown("exportRow"));
    // Three jobs but two output folders: the line counts each folder once, and the tool tip lists
    // them in the order in which they first appear in the queue.
    const QList<QUuid> ids = window.enqueue({"Card A/A001.MOV", "Card B/B001.MOV", "Card A/A002.MOV"});
    QVERIFY(window.isShown("reveal"));
    QCOMPARE(buttonText(window, "reveal"), QString("Show in Folder"));
    QVERIFY(window.isShown("exportRow"));
    QCOMPARE(exportPath(window), QString("2 folders"));
    QCOMPARE(window.find<QWidget>("exportPath")->toolTip(),
             window.path("Card A/burnin_proxies") + "\n" + window.path("Card B/burnin_proxies"));

    // Card A's files unticked: the run writes to Card B only.
    window.engine().toggleSelected(ids[0]);
    window.engine().toggleSelected(ids[2]);
    WindowFixture::settle();
    QCOMPARE(exportPath(window), window.path("Card B/burnin_proxies"));
    QVERIFY(window.find<QWidget>("exportPath")->toolTip().isEmpty());
    // The button must open the folder that the line names. With one folder left to write to and no
    // proxy made yet, that is Card B's.
    QCOMPARE(window.view().revealFolder(), std::optional<QString>(window.path("Card B/burnin_proxies")));

    // During a run its jobs' folders stay, ticked or not.
    window.engine().toggleSelected(ids[0]);
    window.setRunning(true);
    window.engine().toggleSelected(ids[0]);
    WindowFixture::settle();
    QCOMPARE(exportPath(window), QString("2 folders"));
    window.setRunning(false);
    QCOMPARE(exportPath(window), window.path("Card B/burnin_proxies"));
}

void ContentViewTest::runTimeLeftCountsTheJobsOfTheRun_data()
{
    QTest::addColumn<bool>("removed");
    // Seconds left per second gone. A001 is half encoded; A002, waiting,
    // counts whatever its tick says (three times as long again as so far),
    // and not at all once removed (as long again).
    QTest::addColumn<double>("rate");
    // With A001 half done after t seconds, a whole file takes 2t. What is left is t for the rest
    // of A001 and 2t for A002, so 3t; without A002 only t remains.
    QTest::newRow("a waiting job of the run unticked") << false << 3.0;
    QTest::newRow("a waiting job of the run removed") << true << 1.0;
}

void ContentViewTest::runTimeLeftCountsTheJobsOfTheRun()
{
    QFETCH(bool, removed);
    QFETCH(double, rate);
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    // The window's own clock of the run starts between these two.
    QElapsedTimer beforeStart;
    beforeStart.start();
    window.setRunning(true);
    QElapsedTimer afterStart;
    afterStart.start();
    window.setStatus(ids[0], JobStatus::encoding(), 0.5);
    // Waits as long as RunEstimate itself wants to have measured, so that a time can be expected
    // in the label.
    QTest::qWait(static_cast<int>(RunEstimate::minimumMeasuredSeconds * 1000));

    // The lower bound is read before the change to A002 and the upper one after the window has
    // settled, so the update that the change causes falls between the two.
    const double fromSeconds = afterStart.elapsed() / 1000.0;
    if (removed)
        window.engine().removeFromQueue(ids[1]);
    else
        window.engine().toggleSelected(ids[1]);
    WindowFixture::settle();
    const double toSeconds = beforeStart.elapsed() / 1000.0;

    // Whole seconds, cut: one less at the lower bound.
    const int shown = secondsLeftShown(window);
    // With 5.0 and 5.2 seconds and a rate of 3 the label may say 14 or 15: at least 15 - 1 and at
    // most 15.6. A hidden label gives -1, which is below the lower bound and fails.
    QVERIFY2(shown >= rate * fromSeconds - 1 && shown <= rate * toSeconds,
             qPrintable(QString("%1s left after %2 to %3 s").arg(shown).arg(fromSeconds).arg(toSeconds)));
}

void ContentViewTest::showInFolderOpensWhereTheLastProxyWent()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"Card A/A001.MOV", "Card B/B001.MOV", "Card A/A002.MOV"});
    window.setRunning(true);
    // Finished out of queue order, as parallel encodes do.
    window.setStatus(ids[1], JobStatus::encoding(), 0.5);
    window.setStatus(ids[2], JobStatus::done(), 1.0);
    QCOMPARE(window.view().revealFolder(), std::optional<QString>(window.path("Card A/burnin_proxies")));
    window.setStatus(ids[1], JobStatus::done(), 1.0);
    QCOMPARE(window.view().revealFolder(), std::optional<QString>(window.path("Card B/burnin_proxies")));
    // A failure writes no proxy; a later change to a finished job moves nothing.
    window.setStatus(ids[0], JobStatus::failed("encode error"), 0.2);
    // Reports "done" once more for a job that is already done. If that counted as a new proxy, the
    // folder would jump back to Card A.
    window.setStatus(ids[2], JobStatus::done(), 1.0);
    QCOMPARE(window.view().revealFolder(), std::optional<QString>(window.path("Card B/burnin_proxies")));
    window.setRunning(false);
    // Clearing the list forgets it.
    window.view().queueActions()->clearFinishedAction()->trigger();
    WindowFixture::settle();
    QCOMPARE(window.view().revealFolder(), std::nullopt);
}

void ContentViewTest::showInFolderSelectsTheLastProxy_data()
{
    // The jobs that finish, in order, and the file manager's call: the last
    // proxy selected in its folder, or before any the folder itself.
    QTest::addColumn<QList<int>>("finished");
    // "ShowFolders" and "ShowItems" are methods of the org.freedesktop.FileManager1 D-Bus
    // interface: the first opens a folder, the second opens the folder around a file and selects
    // the file.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("shown");
    QTest::newRow("before any proxy") << QList<int>{} << "ShowFolders" << "Card A/burnin_proxies";
    QTest::newRow("one proxy") << QList<int>{0} << "ShowItems" << "Card A/burnin_proxies/A001_proxy.mp4";
    QTest::newRow("the last of two") << QList<int>{0, 1} << "ShowItems" << "Card B/burnin_proxies/B001_proxy.mp4";
}

void ContentViewTest::showInFolderSelectsTheLastProxy()
{
    QFETCH(QList<int>, finished);
    QFETCH(QString, method);
    QFETCH(QString, shown);
    // The recorder takes the place of a file manager on the session bus. Where the bus does not
    // suit that, the test is skipped and not failed, since the window is not to blame.
    const QString whyNot = FileManagerRecorder::whyBusIsUnfit();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    FileManagerRecorder fileManager;
    // A failed check or a skip returns from the middle of the function, so stopping is left to a
    // guard. It is declared after the recorder and therefore runs while the recorder still exists.
    const auto stop = qScopeGuard([&fileManager] { fileManager.stop(); });
    if (!fileManager.start())
        QSKIP("No private session bus to stand in for the file manager on");
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"Card A/A001.MOV", "Card B/B001.MOV"});
    for (int job : finished)
        window.setStatus(ids[job], JobStatus::done(), 1.0);

    window.find<QPushButton>("reveal")->click();
    // The call travels over the bus and arrives after the click has returned, so the test polls
    // for it.
    QTRY_COMPARE(fileManager.calls.size(), 1);
    QCOMPARE(fileManager.calls[0].method, method);
    // The file manager gets addresses, not paths, with special characters encoded: the space in
    // "Card A" has to arrive as "%20".
    QCOMPARE(fileManager.calls[0].uris, QStringList{window.url(shown).toString(QUrl::FullyEncoded)});
}

void ContentViewTest::showInFolderWithNothingToOpenItNamesTheFolder_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::newRow("opened") << 0;
    // What xdg-open says with no file manager to hand the folder to.
    QTest::newRow("no method available") << 3;
}

void ContentViewTest::showInFolderWithNothingToOpenItNamesTheFolder()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString fileManager("org.freedesktop.FileManager1");
    // The connection is tested first, as there is no bus interface to ask without one. A service
    // that can be activated counts like a running one, because the bus would start it on the first
    // call, and the request would never get to xdg-open.
    if (bus.isConnected()
        && (bus.interface()->isServiceRegistered(fileManager)
            || bus.interface()->activatableServiceNames().value().contains(fileManager)))
        QSKIP("A file manager is on this session bus; run the test on a private bus");
    QFETCH(int, exitCode);
    // No file manager answers on the bus; xdg-open is there.
    FakeOpener opener;
    opener.setExitCode(exitCode);
    WindowFixture window;
    window.enqueue({"Card A/A001.MOV"});
    window.find<QPushButton>("reveal")->click();
    // Nothing has been encoded yet, so the request goes to the card's folder, while the notice
    // further down names the output folder inside it.
    QTRY_COMPARE(opener.openedPaths(), QStringList{window.path("Card A")});
    if (exitCode == 0) {
        // That something does not happen cannot be polled for, so a short wait gives an unwanted
        // notice the time to show up.
        QTest::qWait(100);
        QVERIFY(!window.view().notice()->isVisible());
        return;
    }
    QTRY_VERIFY(window.view().notice()->isVisible());
    QCOMPARE(window.view().notice()->text(),
             "No file manager could be opened. The output folder is " + window.path("Card A/burnin_proxies"));
}

void ContentViewTest::helpButtonAsksForHelp()
{
    WindowFixture window;
    auto* help = window.find<PlainButton>("helpButton");
    QCOMPARE(help->accessibleName(), QString("Help"));
    QTest::mouseClick(help, Qt::LeftButton);
    QVERIFY(window.helpState().showHelp());
    QVERIFY(!window.helpState().showAbout());
    QVERIFY(!window.helpState().showDiagnostics());
}

void ContentViewTest::creditLinkLooksLikeItsRowAndPointsToTheMaker()
{
    WindowFixture window;
    auto* row = window.find<QWidget>("creditRow");
    auto* link = row->findChild<PlainLinkText*>();
    // Only direct children are searched, so a label deeper inside the row, as a link may have, is
    // not taken for the text beside it.
    auto* byLine = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(byLine->text(), QString("by @tovarin |"));
    QCOMPARE(link->url(), WebLinks::makerSite());
    QCOMPARE(link->title(), WebLinks::makerSite().host());
    QCOMPARE(link->font(), byLine->font());
    QCOMPARE(link->palette().color(QPalette::WindowText), byLine->palette().color(QPalette::WindowText));
    QCOMPARE(link->palette().color(QPalette::WindowText), ColorRoles::textColor(ColorRole::secondary, qApp->palette()));

    // Qt keeps override cursors on a stack. The arrow pushed here is a known entry beneath
    // whatever the link adds, and it keeps overrideCursor() from returning null after the leave
    // event.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(link, &enter);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QGuiApplication::restoreOverrideCursor();
    // The test has taken off its own arrow, so an entry still here would be one that the link put
    // on and never removed, and the hand would stay over the whole application.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void ContentViewTest::dropAddsEachItemByItself()
{
    WindowFixture window;
    // Covers the cases of one drop: two videos, a file that is no video, a folder with two videos,
    // and a video one level further down that must not be added without asking.
    window.makeFiles({"A001.MOV", "A002.mxf", "notes.txt", "Card/B001.mp4", "Card/B002.MOV", "Card/Sub/C001.MOV"});
    QSignalSpy inserted(&window.engine(), &BurnInEngine::jobsInserted);

    QMimeData files;
    // A001.MOV is in the drop twice but may be queued once. Four jobs are expected: A001, A002 and
    // the two videos directly in Card.
    files.setUrls({window.url("A001.MOV"), window.url("A002.mxf"), window.url("notes.txt"), window.url("Card"),
                   window.url("A001.MOV")});
    QVERIFY(dragEnter(window.view(), &files));
    QVERIFY(drop(window.view(), &files));
    // Taken at once; searched, then enqueued later on the main thread.
    QVERIFY(window.engine().jobs().isEmpty());
    QVERIFY(window.waitForSearches());

    QCOMPARE(jobNames(window.engine()).mid(0, 2), QStringList({"A001.MOV", "A002.mxf"}));
    // The order in which a folder's files are listed is not part of the rule, so the names are
    // sorted before they are compared.
    QStringList fromFolder = jobNames(window.engine()).mid(2);
    fromFolder.sort();
    QCOMPARE(fromFolder, QStringList({"B001.mp4", "B002.MOV"}));
    // One enqueue per dropped item: the folder's clips arrive together.
    QCOMPARE(inserted.count(), 3);
    // The signal carries the first and last new position. Card's two clips follow A001 at 0 and
    // A002 at 1, so they take 2 to 3 in one step.
    QCOMPARE(inserted.at(2), QVariantList({2, 3}));
    QVERIFY(!window.view().isTargeted());

    // A drop that adds nothing is still taken.
    QMimeData text;
    text.setUrls({window.url("notes.txt")});
    QVERIFY(dragEnter(window.view(), &text));
    QVERIFY(drop(window.view(), &text));
    QVERIFY(window.waitForSearches());
    QCOMPARE(window.engine().jobs().size(), 4);
}

void ContentViewTest::refusedDrags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("text") << "A001.MOV" << QList<QUrl>();
    QTest::newRow("web address") << QString() << QList<QUrl>{QUrl("https://example.com/A001.MOV")};
}

void ContentViewTest::refusedDrags()
{
    QFETCH(QString, text);
    QFETCH(QList<QUrl>, urls);
    WindowFixture window;
    QMimeData dragged;
    if (!text.isEmpty())
        dragged.setText(text);
    if (!urls.isEmpty())
        dragged.setUrls(urls);
    QVERIFY(!dragEnter(window.view(), &dragged));
    QVERIFY(!window.view().isTargeted());
    // A window system would not send a drop after a refused drag. Sending it anyway shows that the
    // drop handler checks the data itself and does not rely on the step before.
    QVERIFY(!drop(window.view(), &dragged));
    WindowFixture::settle();
    QVERIFY(window.engine().jobs().isEmpty());
}

void ContentViewTest::frameShowsWhileFilesAreDraggedOver()
{
    WindowFixture window;
    window.makeFiles({"A001.MOV"});
    const QColor accent = ColorRoles::color(ColorRole::accent, window.view().palette());
    const auto edgeColor = [&window] {
        const QImage image = window.view().grab().toImage();
        // One pixel in from the left edge, halfway down: on the frame when it is drawn, and far
        // from the corners, where the edge might look different.
        return image.pixelColor(1, image.height() / 2);
    };
    QVERIFY(edgeColor() != accent);

    QMimeData files;
    files.setUrls({window.url("A001.MOV")});
    QVERIFY(dragEnter(window.view(), &files));
    QVERIFY(window.view().isTargeted());
    QCOMPARE(edgeColor(), accent);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window.view(), &leave);
    QVERIFY(!window.view().isTargeted());
    QVERIFY(edgeColor() != accent);
}

namespace {

// The widgets Tab visits from the first focusable one, once round.
QList<QWidget*> tabCycle(ContentView& view)
{
    // Starts at the first widget in the focus chain that Tab could land on, then presses Tab until
    // a widget comes up a second time or nothing has the focus. The chain is a ring, so the search
    // for a start also stops when it is back at the view.
    QList<QWidget*> visited;
    QWidget* first = view.nextInFocusChain();
    while (first != &view && !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);
    while (QWidget* focused = QApplication::focusWidget()) {
        if (visited.contains(focused))
            break;
        visited.append(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return visited;
}

QString describe(const QList<QWidget*>& widgets)
{
    // Serves failure messages only: object name and accessible name together tell which widget is
    // meant even if one of the two is empty.
    QStringList names;
    for (const QWidget* widget : widgets)
        names << widget->objectName() + "/" + widget->accessibleName();
    return names.join(", ");
}

} // namespace

void ContentViewTest::tabFollowsTheScreenTopToBottom()
{
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    window.setStatus(ids[1], JobStatus::failed("encode error"), 0.3);
    window.view().setShowAdvancedOptions(true);
    // The burn-in column has to reach its full width before positions are compared, so this polls
    // for it; measured earlier, the widgets might still be on the move.
    QTRY_COMPARE(window.find<QWidget>("burnInHeader")->width(), ContentView::burnInColumnWidth);
    WindowFixture::settle();

    const QList<QWidget*> cycle = tabCycle(window.view());
    // Every part is reached: the help button, the chosen quality segment
    // (the arrows move between the three), the burn-in header and Advanced,
    // each row once (the done row's status, Retry, the waiting row's include
    // box; the arrows move along a row), the control bar's three buttons,
    // Add…, Show in Folder and the output folder choice.
    QVERIFY2(cycle.size() == 13, qPrintable(describe(cycle)));
    // The 13 stops are 1 for help, 1 for quality, 2 for the burn-in header and Advanced, 3 rows, 3
    // buttons of the control bar, and Add…, Show in Folder and the output folder choice. A new
    // focusable control changes this number.
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        // The widgets have different parents, so their own positions cannot be compared; both are
        // mapped to the view first.
        const QRect before(cycle[i - 1]->mapTo(&window.view(), QPoint()), cycle[i - 1]->size());
        const QRect after(cycle[i]->mapTo(&window.view(), QPoint()), cycle[i]->size());
        // Down the window; along a line, left to right.
        const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
        // Two widgets are on one line if their heights overlap. With tops at 100 and 105 and 30
        // pixels of height they do, so the second must start further right; with tops at 100 and
        // 140 they do not, so it must start lower.
        QVERIFY2(sameLine ? after.left() > before.left() : after.top() > before.top(),
                 qPrintable(QString::number(i) + ": " + describe(cycle)));
    }
}

void ContentViewTest::textIsReadableInEveryTheme_data()
{
    QTest::addColumn<QPalette>("palette");
    QPalette light = QApplication::style()->standardPalette();
    QPalette paleAccent = light;
    // A bright yellow accent stands out poorly as text on a light ground, so this row shows
    // whether accent text is adapted to what lies behind it.
    paleAccent.setColor(QPalette::Highlight, QColor(255, 204, 0));
    QTest::newRow("light") << light;
    QTest::newRow("dark") << ThemePalettes::dark();
    QTest::newRow("light, pale accent") << paleAccent;
}

void ContentViewTest::textIsReadableInEveryTheme()
{
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    // The palette belongs to the whole application and would reach the tests that follow. The
    // guard puts it back even when a failed check leaves the function early.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const QColor windowColor = palette.color(QPalette::Window);
    const QColor listColor = palette.color(QPalette::Base);
    for (ColorRole role : {ColorRole::primary, ColorRole::secondary, ColorRole::tertiary, ColorRole::accent,
                           ColorRole::failure}) {
        // The same text colour may stand on the window or in the list, so it has to reach the
        // ratio against both backgrounds.
        const QColor text = ColorRoles::textColor(role, palette);
        QVERIFY2(ColorRoles::contrast(text, windowColor) >= 4.5 && ColorRoles::contrast(text, listColor) >= 4.5,
                 qPrintable(QString("role %1: %2").arg(int(role)).arg(text.name())));
    }
    // Text that already reads well keeps its colour.
    QCOMPARE(ColorRoles::textColor(ColorRole::primary, palette), palette.color(QPalette::WindowText));

    // Every label of a full window, and "Go" on its accent-coloured face.
    WindowFixture window;
    // A failed job, a waiting one and a notice bring out labels of different kinds. The loop also
    // takes hidden labels, since findChildren does not ask whether a widget is visible.
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    window.setStatus(ids[0], JobStatus::failed("encode error"), 0.3);
    window.view().showNotice("1 file added; 1 item skipped: not found");
    for (const QLabel* label : window.view().findChildren<QLabel*>()) {
        const QColor text = label->palette().color(label->foregroundRole());
        // The two floating notices are painted on the tool tip colour, so their labels are
        // measured against that and not against the window.
        const bool onNotice = label == window.view().notice() || window.view().searchNotice()->isAncestorOf(label);
        const QColor behind = onNotice ? palette.color(QPalette::ToolTipBase) : windowColor;
        QVERIFY2(ColorRoles::contrast(text, behind) >= 4.5, qPrintable(label->text()));
    }
    const QPushButton* go = window.find<QPushButton>("go");
    QVERIFY(ColorRoles::contrast(go->palette().color(QPalette::ButtonText), go->palette().color(QPalette::Button))
            >= 4.5);
}

void ContentViewTest::noticeSaysWhatWasLeftOut_data()
{
    QTest::addColumn<EnqueueOutcome>("outcome");
    QTest::addColumn<QString>("text");
    // Fields that are not named keep their defaults, so each row sets only the counts that matter
    // to it. An empty text stands for no notice at all, as when everything was added.
    QTest::newRow("all added") << EnqueueOutcome{.added = 3} << QString();
    QTest::newRow("one not video") << EnqueueOutcome{.added = 2, .notVideo = 1}
                                   << "2 files added; 1 item skipped: not a video file";
    QTest::newRow("one added, two not video") << EnqueueOutcome{.added = 1, .notVideo = 2}
                                              << "1 file added; 2 items skipped: not video files";
    QTest::newRow("only a duplicate") << EnqueueOutcome{.alreadyQueued = 1}
                                      << "No files added; 1 item skipped: already in the queue";
    // With one reason the total is enough; with several each gets its own count, and the total is
    // their sum: 1 + 2 + 1 makes 4.
    QTest::newRow("several reasons") << EnqueueOutcome{.notVideo = 1, .alreadyQueued = 2, .missing = 1}
                                     << "No files added; 4 items skipped: 1 not a video file, 2 already in the "
                                        "queue, 1 not found";
    QTest::newRow("empty folder") << EnqueueOutcome{} << "No video files found";
    QTest::newRow("names and folders that cannot be read")
        << EnqueueOutcome{.added = 1, .unnamable = 1, .unlistable = 1}
        << "1 file added; 2 items skipped: 1 name not valid UTF-8, 1 folder could not be listed";
    QTest::newRow("videos only in sub-folders: offered instead") << EnqueueOutcome{.inSubfolders = 3} << QString();
}

void ContentViewTest::noticeSaysWhatWasLeftOut()
{
    QFETCH(EnqueueOutcome, outcome);
    QFETCH(QString, text);
    // Turns "no notice" into an empty string, so that both outcomes fit the one text column of the
    // table.
    QCOMPARE(EnqueueNotice::text(outcome).value_or(QString()), text);
}

void ContentViewTest::dropThatLeavesItemsOutSaysSo()
{
    WindowFixture window;
    window.makeFiles({"A001.MOV", "Card/B001.mp4", "Card/notes.txt"});
    // Queues A001 beforehand, so the drop holds one duplicate, and Card adds one video and one
    // other file. That gives "1 file added; 2 items skipped" across both dropped items.
    window.enqueue({"A001.MOV"});
    const NoticeBanner* notice = window.view().notice();

    QMimeData files;
    files.setUrls({window.url("A001.MOV"), window.url("Card")});
    QVERIFY(dragEnter(window.view(), &files));
    QVERIFY(drop(window.view(), &files));
    QVERIFY(window.waitForSearches());
    QVERIFY(notice->isVisible());
    // The items of one drop are told in one message.
    QCOMPARE(notice->text(), QString("1 file added; 2 items skipped: 1 not a video file, 1 already in the queue"));
    // It floats above the summary, whose export line stays readable.
    const QWidget* summary = window.find<QWidget>("summaryBar");
    QVERIFY(summary->isVisible());
    QVERIFY2(notice->geometry().bottom() < summary->geometry().top(),
             qPrintable(QString("%1 >= %2").arg(notice->geometry().bottom()).arg(summary->geometry().top())));

    // A drop that adds everything says nothing new.
    window.makeFiles({"A002.MOV"});
    // Hidden by hand, so that a visible notice at the end could only come from the second drop.
    window.view().notice()->hide();
    files.setUrls({window.url("A002.MOV")});
    QVERIFY(dragEnter(window.view(), &files));
    QVERIFY(drop(window.view(), &files));
    QVERIFY(window.waitForSearches());
    QVERIFY(!notice->isVisible());
    QCOMPARE(window.engine().jobs().size(), 3);
}

void ContentViewTest::windowAnswersWhileATreeIsSearched()
{
    WindowFixture window;
    // A timer's turns, counted until the window has said what the drop held.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // The timer can fire only while the event loop runs. If the search held up the main thread,
    // the count would stay near zero until the offer was there.
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (!nestedVideosOffer(window))
            ++turns;
    });
    ticker.start();
    window.view().addItems({folderTree().url()});
    const SearchNotice* searching = window.view().searchNotice();
    // Checked before any event is handled: the notice has to be up when addItems() returns, not
    // only once the search has got somewhere.
    QVERIFY(searching->isVisible());
    QCOMPARE(searching->accessibleName(), QString("Searching “card”…"));
    QTRY_VERIFY_WITH_TIMEOUT(nestedVideosOffer(window), 60000);
    // The event loop kept turning while every folder of the tree was looked into.
    QVERIFY2(turns >= 5, qPrintable(QString::number(turns)));
    QCOMPARE(nestedVideosOffer(window)->text(),
             QString("“card” has no video files of its own, but 100 video files in sub-folders."));
    // The videos in sub-folders are offered and not added, so the queue stays empty until the
    // question is answered.
    QVERIFY(window.engine().jobs().isEmpty());
    QVERIFY(!searching->isVisible());
}

void ContentViewTest::searchNoticeNamesWhatIsSearched_data()
{
    QTest::addColumn<QList<QUrl>>("items");
    QTest::addColumn<QString>("text");
    // These paths need not exist: the text is made from the addresses alone, without a window or a
    // search.
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile("/media/card/DCIM")} << "Searching “DCIM”…";
    QTest::newRow("a folder, its path ending in a slash")
        << QList<QUrl>{QUrl::fromLocalFile("/media/card/")} << "Searching “card”…";
    // The root has no last part to name it by, so the slash itself is shown.
    QTest::newRow("the root folder") << QList<QUrl>{QUrl::fromLocalFile("/")} << "Searching “/”…";
    QTest::newRow("several items") << QList<QUrl>{QUrl::fromLocalFile("/a.mov"), QUrl::fromLocalFile("/card")}
                                   << "Searching 2 items…";
}

void ContentViewTest::searchNoticeNamesWhatIsSearched()
{
    QFETCH(QList<QUrl>, items);
    QFETCH(QString, text);
    QCOMPARE(SearchNotice::text(items), text);
}

void ContentViewTest::cancelledSearchAddsNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void ContentViewTest::cancelledSearchAddsNothing()
{
    QFETCH(bool, byEscape);
    WindowFixture window;
    window.makeFiles({"A001.MOV", "B001.MOV"});
    // A large tree and a plain file go in together. Cancelling has to drop both, although the file
    // alone would have been found at once.
    window.view().addItems({folderTree().url(), window.url("A001.MOV")});
    SearchNotice* searching = window.view().searchNotice();
    QVERIFY(searching->isVisible());
    QCOMPARE(searching->accessibleName(), QString("Searching 2 items…"));
    if (byEscape)
        QTest::keyClick(&window.view(), Qt::Key_Escape);
    else
        window.find<QPushButton>("cancelSearch")->click();
    // Asked without a wait: the window must call the search off in the same step, even if work in
    // the background takes a little longer to stop.
    QVERIFY(!window.view().isSearching());
    QVERIFY(!searching->isVisible());

    // A drop after it is added as ever, and nothing of the cancelled one.
    window.view().addItems({window.url("B001.MOV")});
    QVERIFY(window.waitForSearches());
    QCOMPARE(jobNames(window.engine()), QStringList{"B001.MOV"});
    QVERIFY(!nestedVideosOffer(window));
    QVERIFY(!window.view().notice()->isVisible());
}

void ContentViewTest::searchNoticeFloatsAboveTheOtherNotice()
{
    WindowFixture window;
    window.makeFiles({"notes.txt"});
    const NoticeBanner* notice = window.view().notice();
    const SearchNotice* searching = window.view().searchNotice();
    window.view().addItems({window.url("notes.txt")});
    QVERIFY(window.waitForSearches());
    QCOMPARE(notice->text(), QString("No files added; 1 item skipped: not a video file"));

    // What the last drop left out stays readable while the next is searched.
    window.view().addItems({folderTree().url()});
    QVERIFY(notice->isVisible());
    QVERIFY(searching->isVisible());
    QVERIFY2(searching->geometry().bottom() < notice->geometry().top(),
             qPrintable(QString("%1 >= %2").arg(searching->geometry().bottom()).arg(notice->geometry().top())));
    // And when it goes, the search notice takes its place.
    const int above = searching->y();
    window.view().notice()->hide();
    QVERIFY(searching->y() > above);
    // A hidden widget keeps its geometry, so the place that the other notice had can still be
    // compared.
    QCOMPARE(searching->geometry().bottom(), notice->geometry().bottom());
}

namespace {

// The file dialog the window opened, shown over it.
QFileDialog* openedFileDialog(WindowFixture& window, const QString& buttonName)
{
    // The click has to return while the dialog is still open, or the test could not operate it.
    // The result is null if no dialog was made or it never reached the screen, so callers check it
    // before use.
    window.find<QPushButton>(buttonName)->click();
    auto* dialog = window.view().findChild<QFileDialog*>();
    if (dialog && !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

} // namespace

void ContentViewTest::addFilesChoosesSeveralFiles()
{
    WindowFixture window;
    window.makeFiles({"A001.MOV", "A002.mxf", "notes.txt"});
    QVERIFY(window.isShown("addFiles"));
    QCOMPARE(window.find<QPushButton>("addFiles")->text(), QString("Add Files\u2026"));
    QFileDialog* dialog = openedFileDialog(window, "addFiles");
    QVERIFY(dialog);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters(),
             QStringList({"Video files (*.mov *.MOV *.mxf *.MXF *.mp4 *.MP4)", "All files (*)"}));

    dialog->setDirectory(window.path(QString()));
    // Switches to the filter that also lists files that are no videos, so notes.txt can be among
    // the chosen files and its rejection is seen.
    dialog->selectNameFilter("All files (*)");
    // As a user types several names into Qt's own dialog.
    auto* names = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(names);
    // Several names are typed in quotes with spaces between them, and they count from the
    // directory set above.
    names->setText("\"A001.MOV\" \"A002.mxf\" \"notes.txt\"");
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. It is virtual,
    // so the file dialog's own version still runs and reads the typed names.
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(window.waitForSearches());
    QCOMPARE(jobNames(window.engine()), QStringList({"A001.MOV", "A002.mxf"}));
    QCOMPARE(window.view().notice()->text(), QString("2 files added; 1 item skipped: not a video file"));
}

void ContentViewTest::addFolderChoosesAFolder()
{
    WindowFixture window;
    window.makeFiles({"Card/B001.mp4", "Card/B002.MOV"});
    QFileDialog* dialog = openedFileDialog(window, "addFolder");
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QSignalSpy inserted(&window.engine(), &BurnInEngine::jobsInserted);
    // With no name typed, a dialog in directory mode returns the directory it is showing, so
    // entering Card and accepting chooses Card itself.
    dialog->setDirectory(window.path("Card"));
    static_cast<QDialog*>(dialog)->accept();
    QVERIFY(window.waitForSearches());
    QStringList names = jobNames(window.engine());
    names.sort();
    QCOMPARE(names, QStringList({"B001.mp4", "B002.MOV"}));
    // The folder is one enqueue call, as when it is dropped.
    QCOMPARE(inserted.count(), 1);
    QVERIFY(!window.view().notice()->isVisible());
}

int main(int argc, char** argv)
{
    // Comes before the application object and before init(), which clears the stored settings by
    // name, so nothing touches them until this has been done.
    isolateTestSettings();
    QApplication app(argc, argv);
    ContentViewTest test;
    // Returns the number of failed tests, which becomes the exit status: zero means that none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contentview.moc"
