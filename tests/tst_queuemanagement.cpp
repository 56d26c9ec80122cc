/*
 * Drives the queue window as a user would, with clicks, keys, menus and dialogs, and then reads
 * what the engine holds and what the window shows. WindowFixture supplies window, engine and
 * runner; a test queues files, puts jobs into the states it needs, acts, and lets the window
 * settle before it looks. Most job states are set directly, without encoding; only the tests of
 * the run's end and of Ctrl+Return start the runner. Controls are found by object name, so those
 * names are part of what the tests rely on.
 */
#include "FakeOpener.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "engine/BurnInEngine.h"
#include "engine/QualityPreset.h"
#include "ui/JobDetailDialog.h"
#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"
#include "ui/NoticeBanner.h"
#include "ui/QueueActions.h"
#include "ui/SegmentedControl.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// A click on a row: its row and the keys held.
struct RowClick {
    // Counted from 0 in the order the files were queued, so it also indexes the ids that enqueue
    // returns.
    int row;
    Qt::KeyboardModifiers modifiers;
};

// The tests click here because a click on a tick box or button of the row would work that control
// instead.
QWidget* nameOf(const JobRowWidget* row)
{
    return row->findChild<QWidget*>(QStringLiteral("name"));
}

// Sorted, because the selection model lists rows in no promised order while the tests compare
// whole lists.
QList<int> chosenRows(const JobListView* list)
{
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Sets the choice through the selection model alone, so the focus stays where it was and a test
// can place it separately.
void choose(const JobListView* list, const QList<int>& rows)
{
    list->selectionModel()->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}

// In queue order, so a comparison also notices rows that changed places.
QStringList namesIn(const BurnInEngine& engine)
{
    QStringList names;
    for (const ProxyJob& job : engine.jobs())
        names.append(job.sourceName());
    return names;
}

// Asks for the menu of a row as the pointer does (on its name) or as the
// menu key does (with the focus on the row's first control), and waits for it.
QMenu* openRowMenu(WindowFixture& window, const QUuid& id, bool byKey)
{
    JobRowWidget* row = window.row(id);
    QWidget* target = nameOf(row);
    if (byKey) {
        const QList<QWidget*> controls = row->focusableControls();
        // Controls that are hidden in the row's present state cannot take the focus, so the first
        // visible one is used.
        target = *std::find_if(controls.cbegin(), controls.cend(), [](QWidget* control) { return control->isVisible(); });
        target->setFocus(Qt::TabFocusReason);
    }
    const QPoint inside = target->rect().center();
    // The reason in the event tells a request by key from one by pointer. The event carries the
    // same point twice, within the target and on the screen.
    QContextMenuEvent event(byKey ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, inside,
                            target->mapToGlobal(inside));
    // sendEvent returns only after the event is handled, so the menu can be looked for right away.
    QApplication::sendEvent(target, &event);
    QMenu* menu = window.listView()->findChild<QMenu*>(QStringLiteral("jobRowMenu"));
    // Null stands both for no menu and for one that never appeared on screen; callers check for it
    // before using the menu.
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

// Looked up by object name, as the text can change with the number of rows. Null if the menu has
// no such item.
QAction* item(const QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

// The dialog may exist before it is shown, so the wait asks for both. Each try looks it up again
// and stores it for the return.
JobDetailDialog* waitForDetail(WindowFixture& window)
{
    JobDetailDialog* dialog = nullptr;
    const bool shown =
        QTest::qWaitFor([&] { return (dialog = window.listView()->findChild<JobDetailDialog*>()) && dialog->isVisible(); });
    return shown ? dialog : nullptr;
}

// A missing label reads as "(none)", which tells it apart from a label with no text when a
// comparison fails.
QString detailLine(const JobDetailDialog* dialog, const char* name)
{
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(none)");
}

// Hidden dialogs are passed over: addDialogsOpenWhereTheFootageIs keeps one of its own under the
// same view.
QFileDialog* shownFileDialog(WindowFixture& window)
{
    for (QFileDialog* dialog : window.view().findChildren<QFileDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Lets addColumn and QFETCH carry lists of clicks. It has to come after RowClick is complete and
// stand at global scope.
Q_DECLARE_METATYPE(QList<RowClick>)

class QueueManagementTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so a preset or view option changed by one row is not found by the
    // next.
    void init() { isolateTestSettings(); }

    void clicksChooseRows_data();
    void clicksChooseRows();
    void deleteRemovesTheChosenRowsButNotThoseAtWork_data();
    void deleteRemovesTheChosenRowsButNotThoseAtWork();
    void rowMenuOffersWhatTheRowAllows_data();
    void rowMenuOffersWhatTheRowAllows();
    void rowMenuOpensTheProxy_data();
    void rowMenuOpensTheProxy();
    void rowMenuRetriesAndRemoves();
    void detailTellsWhyAJobFailed_data();
    void detailTellsWhyAJobFailed();
    void removeAllAsksWhileARunGoes_data();
    void removeAllAsksWhileARunGoes();
    void removeUntickedKeepsTheTickedOnes();
    void noticeIsAnAlert();
    void runEndIsAnnounced();
    void qualityIsOneTabStopWithArrowsInside_data();
    void qualityIsOneTabStopWithArrowsInside();
    void ctrlReturnPressesGoFromAnywhere();
    void addDialogsOpenWhereTheFootageIs_data();
    void addDialogsOpenWhereTheFootageIs();
    void bothTickColumnsHaveHeaders();
};

void QueueManagementTest::clicksChooseRows_data()
{
    // Clicks on rows, then keys pressed in the list, and the rows chosen.
    QTest::addColumn<QList<RowClick>>("clicks");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QList<int>>("chosen");
    // The second plain click replaces the first choice instead of adding to it.
    QTest::newRow("a click") << QList<RowClick>{{0, {}}, {2, {}}} << QKeySequence() << QList<int>{2};
    QTest::newRow("Shift extends") << QList<RowClick>{{1, {}}, {3, Qt::ShiftModifier}} << QKeySequence()
                                   << QList<int>{1, 2, 3};
    QTest::newRow("Ctrl adds") << QList<RowClick>{{0, {}}, {3, Qt::ControlModifier}} << QKeySequence()
                               << QList<int>{0, 3};
    // Click 0 and Shift+click 3 choose rows 0 to 3; Ctrl+click 1 then takes out row 1 and leaves
    // 0, 2 and 3.
    QTest::newRow("Ctrl takes out") << QList<RowClick>{{0, {}}, {3, Qt::ShiftModifier}, {1, Qt::ControlModifier}}
                                    << QKeySequence() << QList<int>{0, 2, 3};
    // Two presses in one sequence: from row 1 the first reaches row 2 and the second row 3.
    QTest::newRow("Shift+Down extends") << QList<RowClick>{{1, {}}}
                                        << QKeySequence(Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down)
                                        << QList<int>{1, 2, 3};
    QTest::newRow("Ctrl+A") << QList<RowClick>{{1, {}}} << QKeySequence(Qt::CTRL | Qt::Key_A)
                            << QList<int>{0, 1, 2, 3};
}

void QueueManagementTest::clicksChooseRows()
{
    QFETCH(QList<RowClick>, clicks);
    QFETCH(QKeySequence, keys);
    QFETCH(QList<int>, chosen);
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV", "A004.MOV"});
    // A row being encoded is chosen as any other.
    window.setStatus(ids[2], JobStatus::encoding(), 0.4);
    for (const RowClick& click : clicks)
        QTest::mouseClick(nameOf(window.row(ids[click.row])), Qt::LeftButton, click.modifiers);
    // The click gives the list the focus, where the arrows and Delete work.
    QCOMPARE(QApplication::focusWidget(), window.listView());
    // The sequence serves as a list of key presses, sent one by one. An empty one has a count of
    // 0, so the rows with clicks only press nothing.
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(window.listView(), keys[i].key(), keys[i].keyboardModifiers());
    QCOMPARE(chosenRows(window.listView()), chosen);
}

// The rule in these rows: Delete acts on the chosen rows if the focus is in the list or in one of
// them, and otherwise on the focused row alone. A file being made stays in either case.
void QueueManagementTest::deleteRemovesTheChosenRowsButNotThoseAtWork_data()
{
    // The chosen rows, the row whose tick box has the focus (-1: the list
    // itself has it), and the files left.
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<int>("focusedRow");
    QTest::addColumn<QStringList>("left");
    // What the notice says of the rows that stayed; empty for no notice.
    QTest::addColumn<QString>("notice");
    const QString kept = "A002.MOV stayed: files being made are not removed; Stop ends the run.";
    // Rows 0, 1, 2 and 4 are chosen. Row 1 is being encoded and stays with a notice; row 3 stays
    // because it was not chosen.
    QTest::newRow("chosen, the list focused")
        << QList<int>{0, 1, 2, 4} << -1 << QStringList{"A002.MOV", "A004.MOV"} << kept;
    QTest::newRow("focus in a chosen row") << QList<int>{0, 3} << 3 << QStringList{"A002.MOV", "A003.MOV", "A005.MOV"}
                                           << QString();
    // Rows 0 and 3 are chosen but the focus is in row 2, so only A003.MOV goes.
    QTest::newRow("focus in another row") << QList<int>{0, 3} << 2
                                          << QStringList{"A001.MOV", "A002.MOV", "A004.MOV", "A005.MOV"} << QString();
    // Nothing can be removed, and the notice says why, so the key does not seem dead.
    QTest::newRow("only the one at work") << QList<int>{1} << -1
                                          << QStringList{"A001.MOV", "A002.MOV", "A003.MOV", "A004.MOV", "A005.MOV"}
                                          << kept;
}

void QueueManagementTest::deleteRemovesTheChosenRowsButNotThoseAtWork()
{
    QFETCH(QList<int>, chosen);
    QFETCH(int, focusedRow);
    QFETCH(QStringList, left);
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV", "A004.MOV", "A005.MOV"});
    window.setRunning(true);
    window.setStatus(ids[1], JobStatus::encoding(), 0.4);
    // The failed state is what gives row 3 the retry button that takes the focus below.
    window.setStatus(ids[3], JobStatus::failed("encode error"), 0.2);
    window.setStatus(ids[4], JobStatus::done(), 1.0);
    choose(window.listView(), chosen);
    if (focusedRow < 0) {
        window.listView()->setFocus(Qt::MouseFocusReason);
    } else {
        JobRowWidget* row = window.row(ids[focusedRow]);
        // Row 3 is tried from its retry button and any other row from its tick box, so Delete is
        // seen to work from both kinds of control.
        QWidget* control = row->findChild<QWidget*>(focusedRow == 3 ? QStringLiteral("retry") : QStringLiteral("include"));
        control->setFocus(Qt::TabFocusReason);
    }
    QFETCH(QString, notice);
    // Sent to whatever has the focus, as a real keyboard would, so the key has to find its own way
    // from a control to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    WindowFixture::settle();
    QCOMPARE(namesIn(window.engine()), left);
    // The notice has to be absent as well when nothing stayed behind.
    QCOMPARE(window.view().notice()->isVisible(), !notice.isEmpty());
    if (!notice.isEmpty())
        QCOMPARE(window.view().notice()->text(), notice);
    window.setRunning(false);
}

void QueueManagementTest::rowMenuOffersWhatTheRowAllows_data()
{
    // The row's state, whether the menu key asks for it, and which items
    // work: Show in Folder, Open Proxy, Show Detail, Retry, Make Again, Remove.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QList<bool>>("enabled");
    // With no proxy yet, only the detail and Remove work.
    QTest::newRow("waiting") << "waiting" << false << QList<bool>{false, false, true, false, false, true};
    QTest::newRow("waiting, by key") << "waiting" << true << QList<bool>{false, false, true, false, false, true};
    // A file being made cannot be removed, which matches what Delete does.
    QTest::newRow("encoding") << "encoding" << false << QList<bool>{false, false, true, false, false, false};
    QTest::newRow("done") << "done" << false << QList<bool>{true, true, true, false, false, true};
    // Make Again works only here: the proxy exists but was made with other settings. Retry stays
    // off because nothing failed.
    QTest::newRow("made otherwise") << "made otherwise" << false << QList<bool>{true, true, true, false, true, true};
    // Retry works only for a failed job, and there is no proxy to open or show.
    QTest::newRow("failed") << "failed" << false << QList<bool>{false, false, true, true, false, true};
    QTest::newRow("failed, by key") << "failed" << true << QList<bool>{false, false, true, true, false, true};
}

void QueueManagementTest::rowMenuOffersWhatTheRowAllows()
{
    QFETCH(QString, state);
    QFETCH(bool, byKey);
    QFETCH(QList<bool>, enabled);
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    if (state == "encoding") {
        window.setRunning(true);
        window.setStatus(ids[1], JobStatus::encoding(), 0.4);
    } else if (state == "done") {
        // The job is ended by hand with a proxy path; the test makes no file there, so the items
        // follow the job's state.
        window.engine().endJob(ids[1], JobEnd::done(window.path("burnin_proxies/A002_proxy.mp4"), {}, {}));
    } else if (state == "made otherwise") {
        // The second argument says how the existing proxy was made; it sets this state apart from
        // plain done.
        window.engine().endJob(ids[1], JobEnd::alreadyDone(window.path("burnin_proxies/A002_proxy.mp4"), "standard"));
    } else if (state == "failed") {
        window.setStatus(ids[1], JobStatus::failed("encode error"), 0.2);
    }
    WindowFixture::settle();
    QMenu* menu = openRowMenu(window, ids[1], byKey);
    QVERIFY(menu);
    QList<bool> shown;
    // In the same order as the values of the enabled column; the two lists are compared place by
    // place.
    for (const char* name : {"showInFolder", "openProxy", "showDetail", "retry", "makeAgain", "remove"}) {
        QAction* action = item(menu, name);
        // Stops with the item's name if it is missing, before the pointer is used.
        QVERIFY2(action, name);
        shown.append(action->isEnabled());
    }
    QCOMPARE(shown, enabled);
    // Only one row is concerned, so the text carries no count.
    QCOMPARE(item(menu, "remove")->text(), QString("&Remove"));
    menu->close();
    window.setRunning(false);
}

void QueueManagementTest::rowMenuOpensTheProxy_data()
{
    // The item and what the desktop is asked to open (no file manager
    // answers on the test's bus: the proxy's folder, or the proxy itself).
    QTest::addColumn<QString>("action");
    // Relative to the fixture's folder; the test turns it into a full path before comparing.
    QTest::addColumn<QString>("opened");
    QTest::newRow("Show in Folder") << "showInFolder" << "out";
    QTest::newRow("Open Proxy") << "openProxy" << "out/A001_proxy.mp4";
}

void QueueManagementTest::rowMenuOpensTheProxy()
{
    QFETCH(QString, action);
    QFETCH(QString, opened);
    // Records the paths that the program asks the desktop to open, so the test can read them back.
    FakeOpener opener;
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV"});
    // Here the proxy file does exist, since its path is really going to be opened.
    window.makeFiles({"out/A001_proxy.mp4"});
    window.engine().endJob(ids[0], JobEnd::done(window.path("out/A001_proxy.mp4"), {}, {}));
    WindowFixture::settle();
    QMenu* menu = openRowMenu(window, ids[0], false);
    QVERIFY(menu);
    item(menu, qPrintable(action))->trigger();
    // Retried until it holds, because the request may reach the opener some time after the item is
    // triggered.
    QTRY_COMPARE(opener.openedPaths(), QStringList{window.path(opened)});
}

void QueueManagementTest::rowMenuRetriesAndRemoves()
{
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    window.setStatus(ids[0], JobStatus::failed("encode error"), 0.2);
    QMenu* menu = openRowMenu(window, ids[0], false);
    QVERIFY(menu);
    item(menu, "retry")->trigger();
    // The first menu is closed and settled before the next is asked for, since openRowMenu looks
    // menus up by one shared name.
    menu->close();
    WindowFixture::settle();
    // Retry puts the job back to waiting in the same place in the queue; it does not start a run.
    QVERIFY(window.engine().jobs().at(0).status.isWaiting());

    // Remove in the menu of a chosen row takes every chosen row.
    choose(window.listView(), {0, 2});
    // Row 2 is one of the chosen rows, so its menu speaks for both of them and says so in the
    // item's text.
    menu = openRowMenu(window, ids[2], false);
    QVERIFY(menu);
    QCOMPARE(item(menu, "remove")->text(), QString("&Remove 2 Files"));
    item(menu, "remove")->trigger();
    WindowFixture::settle();
    QCOMPARE(namesIn(window.engine()), QStringList{"A002.MOV"});
}

void QueueManagementTest::detailTellsWhyAJobFailed_data()
{
    // How the detail window is opened: Ctrl+I in the row, a double click on
    // the row, or the row's menu.
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+I") << "key";
    QTest::newRow("double click") << "double click";
    QTest::newRow("row menu") << "menu";
}

// Ends a job as failed with a short message, a longer output and a note, and checks that each
// reaches its own place in the window, whichever way it was opened.
void QueueManagementTest::detailTellsWhyAJobFailed()
{
    QFETCH(QString, how);
    WindowFixture window;
    window.view().resize(480, 600);
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    // The short message is shown in the status line, the two-line output in the text box and the
    // last argument under notes.
    window.engine().endJob(ids[1], JobEnd::failed({FailureKind::diskFull, "encode error: disk full",
                                                   "frame=  120\nav_interleaved_write_frame(): No space left on device"},
                                                  std::nullopt, {"The source's timecode is not a time of day."}));
    WindowFixture::settle();
    JobRowWidget* row = window.row(ids[1]);
    if (how == "key") {
        // The key is pressed in a control inside the row, so the shortcut has to work without the
        // list itself having the focus.
        QWidget* retry = row->findChild<QWidget*>(QStringLiteral("retry"));
        retry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(retry, Qt::Key_I, Qt::ControlModifier);
    } else if (how == "double click") {
        QTest::mouseDClick(nameOf(row), Qt::LeftButton);
    } else {
        QMenu* menu = openRowMenu(window, ids[1], false);
        QVERIFY(menu);
        item(menu, "showDetail")->trigger();
    }
    JobDetailDialog* dialog = waitForDetail(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Details of A002.MOV"));
    QCOMPARE(detailLine(dialog, "source"), window.path("A002.MOV"));
    QCOMPARE(detailLine(dialog, "status"), QString("Failed: encode error: disk full"));
    QCOMPARE(detailLine(dialog, "notes"), QString("The source's timecode is not a time of day."));
    // A failed job has no proxy to name, so the line gives the folder where it would go.
    QCOMPARE(detailLine(dialog, "proxy"), "Not made yet; it goes to " + window.path("burnin_proxies"));
    const auto* detail = dialog->findChild<QPlainTextEdit*>(QStringLiteral("detail"));
    QVERIFY(detail);
    QCOMPARE(detail->toPlainText(), QString("frame=  120\nav_interleaved_write_frame(): No space left on device"));
    // Escape closes it, as it does every window of the program.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The dialog has to be gone and not merely hidden. Its deletion can come after the key press,
    // hence the retries.
    QTRY_VERIFY(!window.listView()->findChild<JobDetailDialog*>());
}

void QueueManagementTest::removeAllAsksWhileARunGoes_data()
{
    // Whether a run goes, the answer to the question (none asked while
    // idle), and the files left.
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("idle") << false << "" << QStringList();
    // Even a confirmed removal leaves the file being encoded, so A002.MOV remains.
    QTest::newRow("running, removed") << true << "confirmRemoveAll" << QStringList{"A002.MOV"};
    QTest::newRow("running, cancelled") << true << "cancel" << QStringList{"A001.MOV", "A002.MOV", "A003.MOV"};
}

void QueueManagementTest::removeAllAsksWhileARunGoes()
{
    QFETCH(bool, running);
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    // A finished row next to one at work and one waiting shows that Remove All takes rows whatever
    // their state, save the one at work.
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    if (running) {
        window.setRunning(true);
        window.setStatus(ids[1], JobStatus::encoding(), 0.4);
    }
    // The question must not block inside trigger, or the lines below could never answer it.
    window.view().queueActions()->removeAllAction()->trigger();
    WindowFixture::settle();
    auto* question = window.view().window()->findChild<QMessageBox*>(QStringLiteral("removeAllQuestion"));
    // Asked exactly when a run goes; while idle the rows are removed without a question.
    QCOMPARE(question != nullptr, running);
    if (question) {
        QVERIFY(QTest::qWaitForWindowExposed(question));
        // Return does not remove all: the question's default is Cancel.
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Cancel));
        // Cancel is a standard button and is found as such; the confirming button is found by its
        // object name, which is the row's answer.
        QAbstractButton* pressed = answer == "cancel" ? question->button(QMessageBox::Cancel)
                                                      : question->findChild<QPushButton*>(answer);
        QVERIFY(pressed);
        pressed->click();
        WindowFixture::settle();
    }
    QCOMPARE(namesIn(window.engine()), left);
    window.setRunning(false);
}

void QueueManagementTest::removeUntickedKeepsTheTickedOnes()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV", "A003.MOV"});
    // New jobs start ticked, so toggling the first and third leaves only A002.MOV ticked.
    window.engine().toggleSelected(ids[0]);
    window.engine().toggleSelected(ids[2]);
    // A failed job that is still ticked has to stay: only the tick decides, not the state.
    window.setStatus(ids[1], JobStatus::failed("encode error"), 0.2);
    QAction* removeUnticked = window.view().queueActions()->removeUntickedAction();
    QVERIFY(removeUnticked->isEnabled());
    removeUnticked->trigger();
    WindowFixture::settle();
    QCOMPARE(namesIn(window.engine()), QStringList{"A002.MOV"});
    // Nothing unticked is left to remove.
    QVERIFY(!removeUnticked->isEnabled());
}

// What a drop added or left out reaches a screen reader as an alert that
// reads its message, the newest one when a message replaces another.
void QueueManagementTest::noticeIsAnAlert()
{
    WindowFixture window;
    window.view().showNotice("3 files added; 4 items skipped: not a video file");
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(window.view().notice());
    QVERIFY(notice);
    QCOMPARE(notice->role(), QAccessible::AlertMessage);
    QCOMPARE(notice->text(QAccessible::Name), QString("3 files added; 4 items skipped: not a video file"));
    // The same interface is read again afterwards, so its name has to follow the new message and
    // not the one it was first asked about.
    window.view().showNotice("No files added; 1 item skipped: already queued");
    QCOMPARE(notice->text(QAccessible::Name), QString("No files added; 1 item skipped: already queued"));
}

// The end of a run is said in the notice, which screen readers speak: the
// summary line changes without a word otherwise.
void QueueManagementTest::runEndIsAnnounced()
{
    WindowFixture window;
    // Empty files, which the run fails at once.
    window.enqueue({"A001.MOV", "A002.MOV"});
    // A real run, unlike the states set by hand elsewhere: the announcement comes from the run's
    // own end.
    window.runner().start();
    QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isRunning(), 20000);
    WindowFixture::settle();
    QVERIFY(window.view().notice()->isVisible());
    // Both files failed, so the message counts 0 done out of 2 and names the 2 failures.
    QCOMPARE(QAccessible::queryAccessibleInterface(window.view().notice())->text(QAccessible::Name),
             QString("Run ended: 0 of 2 done, 2 failed"));
}

// Right and Down go forward, Left and Up go back. At either end the choice stays put and does not
// wrap: Right on segment 2 leaves 2.
void QueueManagementTest::qualityIsOneTabStopWithArrowsInside_data()
{
    // The chosen segment, the arrow pressed on it, and the segment chosen then.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("left") << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("right at the end") << 2 << int(Qt::Key_Right) << 2;
    QTest::newRow("up at the start") << 0 << int(Qt::Key_Up) << 0;
}

void QueueManagementTest::qualityIsOneTabStopWithArrowsInside()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    WindowFixture window;
    window.enqueue({"A001.MOV"});
    // The preset's number is also the index of its segment, which the test relies on in both
    // directions.
    window.engine().setQualityPreset(QualityPreset(from));
    WindowFixture::settle();
    auto* picker = window.find<SegmentedControl>("qualityPicker");
    // Tab stops on the chosen segment only.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bool(picker->segment(i)->focusPolicy() & Qt::TabFocus), i == from);
    picker->segment(from)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker->segment(from), Qt::Key(key));
    WindowFixture::settle();
    // The arrow changes the engine's preset at once, with no further key to confirm it.
    QCOMPARE(int(window.engine().qualityPreset()), to);
    // The focus goes with the choice, and Tab leaves the row at once.
    QCOMPARE(QApplication::focusWidget(), picker->segment(to));
    // If the other segments were tab stops too, Tab could land on one of them and the focus would
    // still be inside the picker.
    QTest::keyClick(picker->segment(to), Qt::Key_Tab);
    QVERIFY(!picker->isAncestorOf(QApplication::focusWidget()));
    window.engine().setQualityPreset(QualityPreset::standard);
}

void QueueManagementTest::ctrlReturnPressesGoFromAnywhere()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV", "A002.MOV"});
    auto* go = window.find<QPushButton>("go");
    // Set up before the key press, so that the click it causes is counted.
    QSignalSpy pressed(go, &QAbstractButton::clicked);
    // The focus in a row, where Return alone would not reach Go by Tab.
    QWidget* include = window.row(ids[1])->findChild<QWidget*>(QStringLiteral("include"));
    include->setFocus(Qt::TabFocusReason);
    QTest::keyClick(include, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(pressed.size(), 1);
    // The click starts a real run, which has to end before the window is torn down.
    QTRY_VERIFY_WITH_TIMEOUT(!window.engine().isRunning(), 20000);
}

void QueueManagementTest::addDialogsOpenWhereTheFootageIs_data()
{
    // Files queued before, and the folder the dialog opens in ("~": home).
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("folder");
    QTest::newRow("nothing queued") << QStringList() << "~";
    // Two cards are queued, so the test can tell the last file's folder from the first one's.
    QTest::newRow("the last queued file's folder") << QStringList{"Card A/A001.MOV", "Card B/B001.MOV"} << "Card B";
}

void QueueManagementTest::addDialogsOpenWhereTheFootageIs()
{
    QFETCH(QStringList, queued);
    QFETCH(QString, folder);
    WindowFixture window;
    window.enqueue(queued);
    // Adding files and adding a folder open separate dialogs, and both have to follow the same
    // rule.
    for (QAction* add : {window.view().addFilesAction(), window.view().addFolderAction()}) {
        // Another dialog of the program was last somewhere else.
        window.makeFiles({"Card A/"});
        QFileDialog elsewhere(&window.view());
        // QFileDialog remembers the last directory across dialogs. One opened without a folder of
        // its own would start in Card A, which is neither of the expected places.
        elsewhere.setDirectory(window.path("Card A"));
        add->trigger();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY(dialog = shownFileDialog(window));
        const QString expected = folder == "~" ? QDir::homePath() : window.path(folder);
        // Both sides go through QDir, so a difference in how the path is written does not matter.
        QCOMPARE(dialog->directory().absolutePath(), QDir(expected).absolutePath());
        // Closed before the next pass, where shownFileDialog would otherwise find this one again.
        dialog->reject();
        WindowFixture::settle();
    }
}

// With the burn-in column shown, each column of tick boxes has a header, over
// its boxes.
void QueueManagementTest::bothTickColumnsHaveHeaders()
{
    WindowFixture window;
    const QList<QUuid> ids = window.enqueue({"A001.MOV"});
    auto* header = window.find<QLabel>("includeHeader");
    QVERIFY(header);
    // With the burn-in column hidden there is a single column of boxes, and its header stays
    // blank.
    QVERIFY(header->text().isEmpty());
    window.view().setShowAdvancedOptions(true);
    // Waits for the column's full width, since the positions measured below depend on it.
    QTRY_COMPARE(window.find<QWidget>("burnInHeader")->width(), ContentView::burnInColumnWidth);
    WindowFixture::settle();
    QCOMPARE(header->text(), QString("Run"));
    QVERIFY(header->isVisible());
    // Its text fits its column, and it stands over the row's box.
    QVERIFY(header->fontMetrics().horizontalAdvance(header->text()) <= header->width());
    const QWidget* include = window.row(ids[0])->findChild<QWidget*>(QStringLiteral("include"));
    // Header and box have different parents, so both middles are mapped to the view before they
    // are compared.
    const int headerMiddle = header->mapTo(&window.view(), header->rect().center()).x();
    const int boxMiddle = include->mapTo(&window.view(), include->rect().center()).x();
    // A few pixels of difference are allowed; a header standing over the neighbouring column would
    // be much further off.
    QVERIFY2(qAbs(headerMiddle - boxMiddle) <= 3, qPrintable(QString("%1 vs %2").arg(headerMiddle).arg(boxMiddle)));
    // Hiding the column again has to blank the header too, not only showing it fill it.
    window.view().setShowAdvancedOptions(false);
    QTRY_VERIFY(header->text().isEmpty());
}

// Builds the QApplication itself. The settings are isolated in init() instead, before each test
// creates its window.
QTEST_MAIN(QueueManagementTest)
#include "tst_queuemanagement.moc"
