/*
 * Drives a real main window, engine and runner through menus, keys, buttons and signals, and
 * checks the menus, the auxiliary windows and the ways to quit. init() builds a fresh set of these
 * objects for each test and cleanup() takes it down, so a test may delete the window and runner
 * itself if it sets their pointers to null. Tests of the auxiliary windows share the table in
 * sheetCases(), which ties a menu command to its dialog and its flag in HelpState. Tests that need
 * a run in progress call startEndlessRun(), whose fake encoder writes down its process id, and
 * then use allEnded() to see that it is gone.
 */
#include "AuxWindowTesting.h"
#include "EngineStates.h"
#include "FakeTool.h"
#include "MediaFixtures.h"
#include "StuckStorage.h"
#include "TestEnvironment.h"
#include "media/FFmpegLocator.h"

#include "app/AboutDialog.h"
#include "app/BurnInMockup.h"
#include "app/DiagnosticsDialog.h"
#include "app/HelpDialog.h"
#include "app/HoverableMockupLine.h"
#include "app/MainWindow.h"
#include "app/QuitSignals.h"
#include "engine/BurnInEngine.h"
#include "engine/OutputLocations.h"
#include "engine/RunController.h"
#include "media/ProcessRunner.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>

#include <signal.h>
#include <unistd.h>

using DialogOf = std::function<QDialog*(const MainWindow&)>;
using FlagOf = std::function<bool(const HelpState&)>;
// addColumn() and QFETCH pass these types through Qt's meta-type system, so they have to be
// declared to it outside any namespace and before the tests use them.
Q_DECLARE_METATYPE(DialogOf)
Q_DECLARE_METATYPE(FlagOf)

namespace {

// An action's title as shown, without the mnemonic's marker.
QString titleOf(const QAction* action)
{
    // Works on a copy, since remove() changes the string in place: "E&xport To" gives "Export To"
    // and the action keeps its marker.
    return QString(action->text()).remove(QLatin1Char('&'));
}

// Separators are left out, so expected lists name commands only and do not depend on how a menu is
// grouped.
QStringList actionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            texts << titleOf(action);
    }
    return texts;
}

// Looks only at the menu bar's own entries, so a submenu such as "Export To" is not found here.
// Null when no entry has the title.
QMenu* menuTitled(const MainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (titleOf(action) == title)
            return action->menu();
    }
    return nullptr;
}

// Searches the items of the menus below the menu bar, submenus included, and returns the first
// match. A title used twice would therefore reach only one of the two commands.
QAction* actionTitled(const MainWindow& window, const QString& title)
{
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (titleOf(action) == title)
                return action;
        }
    }
    return nullptr;
}

// Counts visible dialogs only, because a closed one can stay a child of the window until its
// deferred deletion has run.
template <typename Dialog>
int shownCount(const MainWindow& window)
{
    int count = 0;
    for (const Dialog* dialog : window.findChildren<Dialog*>())
        count += dialog->isVisible() ? 1 : 0;
    return count;
}

// Compares the button's raw text, with no marker removed. Null is a useful answer as well: tests
// use it to show that a button does not carry a title at the moment.
QPushButton* buttonTitled(const QWidget* window, const QString& title)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// One window per flag: the command that opens it, where the main window keeps
// it, and its flag.
struct SheetCase {
    // Becomes the name of the test's data row.
    const char* name;
    // The command's title as titleOf() gives it, without the mnemonic's marker.
    QString command;
    // Asked again after each command, since a closed window is replaced by a new object and an old
    // pointer would miss it.
    DialogOf dialogOf;
    FlagOf flagOf;
};

// Adding an entry here extends each data-driven test that loops over this list. The lambdas take
// the window and state as arguments because init() makes new ones for each data row.
QList<SheetCase> sheetCases()
{
    return {
        {"About", QStringLiteral("About Frameloom"), [](const MainWindow& w) { return w.aboutDialog(); },
         [](const HelpState& s) { return s.showAbout(); }},
        {"Help", QStringLiteral("Frameloom Help"), [](const MainWindow& w) { return w.helpDialog(); },
         [](const HelpState& s) { return s.showHelp(); }},
        {"Diagnostics", QStringLiteral("Report a Problem\u2026"),
         [](const MainWindow& w) { return w.diagnosticsDialog(); },
         [](const HelpState& s) { return s.showDiagnostics(); }},
    };
}

// Rows have to stream their values in this order: command, dialogOf, flagOf. A test that needs
// more columns adds them after this call.
void addSheetColumns()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<DialogOf>("dialogOf");
    QTest::addColumn<FlagOf>("flagOf");
}

} // namespace

class AppShellTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the windows or jobs of the one before it.
    void init()
    {
        // Closing a window stores its size. Without this, the 720x610 of geometryIsRemembered()
        // could reach windowSize(), which expects the size of a first start.
        QSettings(QStringLiteral("Frameloom"), QStringLiteral("Frameloom")).remove(QStringLiteral("windowGeometry"));
        m_helpState = new HelpState;
        m_engine = new BurnInEngine;
        m_runner = new RunController(m_engine);
        m_window = new MainWindow(m_engine, m_runner, m_helpState);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Runs after failed tests too. The objects go in the reverse order of their making, as the
    // window uses the runner and both use the engine. Deleting a null pointer does nothing, which
    // covers tests that already deleted some of them.
    void cleanup()
    {
        // The tool paths are not held by the objects deleted below, so the fake ffmpeg of
        // startEndlessRun() would otherwise carry over into the next test.
        FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
        delete m_window;
        delete m_runner;
        delete m_engine;
        delete m_helpState;
    }

    void menus()
    {
        // Both titles and their order are compared, so a command that is added, moved or renamed
        // has to be changed here as well.
        QCOMPARE(actionTexts(m_window->menuBar()->actions()),
                 (QStringList{QStringLiteral("File"), QStringLiteral("Queue"), QStringLiteral("Help")}));
        QCOMPARE(actionTexts(menuTitled(*m_window, QStringLiteral("File"))->actions()),
                 (QStringList{QStringLiteral("Add Files\u2026"), QStringLiteral("Add Folder\u2026"),
                              QStringLiteral("Export To"), QStringLiteral("Quit")}));
        QCOMPARE(actionTexts(menuTitled(*m_window, QStringLiteral("Help"))->actions()),
                 (QStringList{QStringLiteral("Frameloom Help"), QStringLiteral("Report a Problem\u2026"),
                              QStringLiteral("About Frameloom")}));
        QCOMPARE(actionTexts(menuTitled(*m_window, QStringLiteral("Queue"))->actions()),
                 (QStringList{QStringLiteral("Show Detail\u2026"), QStringLiteral("Remove Selected"),
                              QStringLiteral("Remove Unticked"), QStringLiteral("Clear Completed and Failed"),
                              QStringLiteral("Remove All\u2026")}));
        // The queue's items wait for rows to act on; the others always work.
        for (QAction* action : m_window->menuBar()->actions())
            for (const QAction* item : action->menu()->actions())
                QVERIFY(item->isSeparator() || item->isEnabled() == (titleOf(action) != QStringLiteral("Queue")));
    }

    // The File menu offers where proxies go, as the button beside "Exporting to:" does.
    void exportToOffersTheOutputFolderChoices()
    {
        QAction* exportTo = actionTitled(*m_window, QStringLiteral("Export To"));
        QVERIFY(exportTo && exportTo->menu());
        // The menu is not opened in this test. Sending the signal by hand gives it the same chance
        // to bring its entries up to date as opening it would.
        emit exportTo->menu()->aboutToShow();
        QCOMPARE(actionTexts(exportTo->menu()->actions()),
                 (QStringList{QStringLiteral("Beside Each Source"), QStringLiteral("Choose Folder\u2026")}));
        QVERIFY(exportTo->menu()->actions().first()->isChecked());
    }

    // "marked" is the text with its mnemonic's marker, so a row checks the Alt key as well as the
    // shortcut. An empty key sequence states that the entry has no shortcut.
    void keyboardReachesTheMenus_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("File menu") << "File" << "&File" << QKeySequence();
        QTest::newRow("Help menu") << "Help" << "&Help" << QKeySequence();
        QTest::newRow("Add Files") << "Add Files\u2026" << "&Add Files\u2026" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Add Folder") << "Add Folder\u2026" << "Add &Folder\u2026"
                                    << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
        QTest::newRow("Export To") << "Export To" << "E&xport To" << QKeySequence();
        QTest::newRow("Quit") << "Quit" << "&Quit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("Queue menu") << "Queue" << "&Queue" << QKeySequence();
        QTest::newRow("Show Detail") << "Show Detail\u2026" << "Show &Detail\u2026" << QKeySequence(Qt::CTRL | Qt::Key_I);
        QTest::newRow("Remove Selected") << "Remove Selected" << "&Remove Selected" << QKeySequence(QKeySequence::Delete);
        QTest::newRow("Remove Unticked") << "Remove Unticked" << "Remove &Unticked" << QKeySequence();
        QTest::newRow("Clear Completed and Failed") << "Clear Completed and Failed" << "Clear Completed and &Failed"
                                                    << QKeySequence();
        QTest::newRow("Remove All") << "Remove All\u2026" << "Remove &All\u2026" << QKeySequence();
        QTest::newRow("Help window") << "Frameloom Help" << "Frameloom &Help" << QKeySequence(Qt::Key_F1);
        QTest::newRow("Report") << "Report a Problem\u2026" << "&Report a Problem\u2026" << QKeySequence();
        QTest::newRow("About") << "About Frameloom" << "&About Frameloom" << QKeySequence();
    }

    void keyboardReachesTheMenus()
    {
        QFETCH(QString, title);
        QFETCH(QString, marked);
        QFETCH(QKeySequence, key);
        QMenu* menu = menuTitled(*m_window, title);
        // Titles on the menu bar are tried first: "Help" gives the menu's own action, while
        // "Frameloom Help" is no menu there and is looked up among the items. "Export To" takes
        // the second way too, although it has a submenu.
        const QAction* action = menu ? menu->menuAction() : actionTitled(*m_window, title);
        QVERIFY(action);
        QCOMPARE(action->text(), marked);
        QCOMPARE(action->shortcut(), key);
    }

    // F1 from anywhere in the window opens Help.
    void f1OpensHelp()
    {
        // Shortcuts are matched against the active window, so a key sent earlier could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, Qt::Key_F1);
        QTRY_VERIFY(m_window->helpDialog() && m_window->helpDialog()->isVisible());
        QVERIFY(m_helpState->showHelp());
    }

    // Escape closes each auxiliary window and writes its flag back.
    void escapeClosesTheWindows_data()
    {
        addSheetColumns();
        for (const SheetCase& sheet : sheetCases())
            QTest::newRow(sheet.name) << sheet.command << sheet.dialogOf << sheet.flagOf;
    }

    void escapeClosesTheWindows()
    {
        QFETCH(QString, command);
        QFETCH(DialogOf, dialogOf);
        QFETCH(FlagOf, flagOf);
        actionTitled(*m_window, command)->trigger();
        // Closing may delete the dialog while the test still waits for it. The QPointer then turns
        // null instead of dangling, and the wait below accepts either outcome.
        QPointer<QDialog> dialog = dialogOf(*m_window);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        QWidget* focused = QApplication::focusWidget();
        // The key is sent to the widget that has the focus, as a real key press would be. The test
        // thus also notices a focused child that keeps Escape to itself.
        QVERIFY(focused && dialog->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!flagOf(*m_helpState));
    }

    void altOpensAMenu()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QMenu* menu = menuTitled(*m_window, QStringLiteral("File"));
        QTest::keyClick(m_window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        // An open popup menu holds the keyboard and mouse, so it is closed before the test ends.
        menu->close();
    }

    void windowIsNamed()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Frameloom"));
        // This is the name that assistive tools read, which is checked apart from the title bar's
        // text.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window);
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Frameloom"));
    }

    void fixedSizeWindowsCannotBeMaximised_data()
    {
        addSheetColumns();
        for (const SheetCase& sheet : sheetCases())
            QTest::newRow(sheet.name) << sheet.command << sheet.dialogOf << sheet.flagOf;
    }

    // flagOf is not fetched, as this test needs only the command and the dialog. The column is
    // there because the three are always added together.
    void fixedSizeWindowsCannotBeMaximised()
    {
        QFETCH(QString, command);
        QFETCH(DialogOf, dialogOf);
        actionTitled(*m_window, command)->trigger();
        const QDialog* dialog = dialogOf(*m_window);
        // Equal minimum and maximum sizes are what makes a window fixed in Qt.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const Qt::WindowFlags flags = dialog->windowFlags();
        // With this flag the title bar gets only the buttons asked for, so the three checks below
        // describe what the window requested and not a platform's default.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    }

    // The next window opens at the size the last one closed at.
    void geometryIsRemembered()
    {
        m_window->resize(720, 610);
        // The size has to have arrived before close(), which is when it is stored. It differs from
        // the first start's size, so the second window cannot pass by opening at its default.
        QTRY_COMPARE(m_window->size(), QSize(720, 610));
        m_window->close();
        // Shares the engine, runner and help state with the first window. As a local object it is
        // gone before cleanup() deletes them.
        MainWindow next(m_engine, m_runner, m_helpState);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.size(), QSize(720, 610));
    }

    void windowSize()
    {
        QCOMPARE(m_window->centralWidget(), m_window->contentView());
        // Holds only without a stored size, which init() has removed.
        QCOMPARE(m_window->contentView()->size(), QSize(480, 460));
        // Asks for less than the minimum in both directions; the content has to stay at 480 by 360
        // or more.
        m_window->resize(100, 100);
        QVERIFY(m_window->contentView()->width() >= 480);
        QVERIFY(m_window->contentView()->height() >= 360);
    }

    void freshLaunchShowsNoWindow()
    {
        QVERIFY(!m_helpState->showHelp() && !m_helpState->showAbout() && !m_helpState->showDiagnostics());
        // Looks for dialogs of any kind, hidden ones too: the auxiliary windows are made when
        // first asked for, not at the start.
        QCOMPARE(m_window->findChildren<QDialog*>().size(), 0);
    }

    void commandOpensItsWindowOnce_data()
    {
        addSheetColumns();
        for (const SheetCase& sheet : sheetCases())
            QTest::newRow(sheet.name) << sheet.command << sheet.dialogOf << sheet.flagOf;
    }

    void commandOpensItsWindowOnce()
    {
        QFETCH(QString, command);
        QFETCH(DialogOf, dialogOf);
        QFETCH(FlagOf, flagOf);
        actionTitled(*m_window, command)->trigger();
        QVERIFY(flagOf(*m_helpState));
        QPointer<QDialog> shown = dialogOf(*m_window);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->parentWidget(), m_window);
        QCOMPARE(shown->windowModality(), Qt::WindowModal);

        // trigger() calls the action directly, so it works although the open dialog blocks the
        // window's input. With the flag already set, the same dialog must remain and no second one
        // may appear.
        actionTitled(*m_window, command)->trigger();
        QCOMPARE(dialogOf(*m_window), shown.data());
        QCOMPARE(m_window->findChildren<QDialog*>().size(), 1);
    }

    void helpButtonOpensTheHelpWindow()
    {
        auto* button = m_window->contentView()->findChild<QAbstractButton*>(QStringLiteral("helpButton"));
        QVERIFY(button);
        button->click();
        QVERIFY(m_helpState->showHelp());
        QVERIFY(qobject_cast<HelpDialog*>(m_window->helpDialog()));
        // click() also gets past the modal dialog, which a mouse press would not, so the repeated
        // request really reaches the window.
        button->click();
        QCOMPARE(shownCount<HelpDialog>(*m_window), 1);
    }

    void closingWritesTheFlagBack_data()
    {
        addSheetColumns();
        QTest::addColumn<QString>("how");
        for (const SheetCase& sheet : sheetCases()) {
            // Each window is closed in each of these ways, which makes 12 rows for 3 windows, with
            // names such as "Help, Escape".
            for (const char* how : {"Close button", "Escape", "window close", "Return"}) {
                QTest::addRow("%s, %s", sheet.name, how) << sheet.command << sheet.dialogOf << sheet.flagOf
                                                         << QString::fromLatin1(how);
            }
        }
    }

    void closingWritesTheFlagBack()
    {
        QFETCH(QString, command);
        QFETCH(DialogOf, dialogOf);
        QFETCH(FlagOf, flagOf);
        QFETCH(QString, how);
        actionTitled(*m_window, command)->trigger();
        QPointer<QDialog> first = dialogOf(*m_window);
        QVERIFY(QTest::qWaitForWindowExposed(first));

        if (how == QLatin1String("Close button"))
            buttonTitled(first, QStringLiteral("Close"))->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(first, Qt::Key_Escape);
        else if (how == QLatin1String("window close"))
            first->close();
        else
            pressReturnIn(first);
        // The flag and the window's pointer are checked before the deletion below, so both have to
        // be reset by the closing itself. If the flag stayed set, the command further down would
        // have nothing to change.
        QVERIFY(!flagOf(*m_helpState));
        QVERIFY(!dialogOf(*m_window));
        deleteClosedWindows();
        // The QPointer is null only when the dialog was really destroyed, so this catches closed
        // windows that pile up behind the main one.
        QVERIFY(!first);

        // The same command shows a new window.
        actionTitled(*m_window, command)->trigger();
        QVERIFY(flagOf(*m_helpState));
        QVERIFY(dialogOf(*m_window));
        QVERIFY(dialogOf(*m_window)->isVisible());
    }

    void clearingTheFlagClosesTheWindow()
    {
        // Goes the other way round from the menu tests: here the flag is changed by code, and the
        // window has to follow it both when it is set and when it is cleared.
        m_helpState->setShowAbout(true);
        QPointer<QDialog> about = m_window->aboutDialog();
        QVERIFY(about && about->isVisible());
        m_helpState->setShowAbout(false);
        QVERIFY(!about || !about->isVisible());
        QVERIFY(!m_window->aboutDialog());
    }

    void flagsAreIndependent()
    {
        m_helpState->setShowHelp(true);
        m_helpState->setShowDiagnostics(true);
        QVERIFY(m_window->helpDialog() && m_window->diagnosticsDialog());
        // reject() is what Escape does to a dialog. Help has to keep both its flag and its window
        // when the other one closes.
        m_window->diagnosticsDialog()->reject();
        QVERIFY(m_helpState->showHelp());
        QVERIFY(m_window->helpDialog()->isVisible());
    }

    void reopenedHelpStartsUnhovered()
    {
        m_helpState->setShowHelp(true);
        auto* help = qobject_cast<HelpDialog*>(m_window->helpDialog());
        // The offscreen platform hands the pointer to the first window under
        // it, whatever is on top; keep the blocked main window out of the way.
        help->move(m_window->frameGeometry().right() + 20, 0);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        HoverableMockupLine* line = help->mockup()->lines()[1];
        QTest::mouseMove(line, line->rect().center());
        // The first dialog has to be seen hovered, or the check on the new one would prove
        // nothing.
        QTRY_VERIFY(line->isHovering());
        help->reject();

        m_helpState->setShowHelp(true);
        auto* again = qobject_cast<HelpDialog*>(m_window->helpDialog());
        // A new dialog is expected, not the old one shown again, so that no hovering can be left
        // over from it.
        QVERIFY(again && again != help);
        for (const HoverableMockupLine* fresh : again->mockup()->lines())
            QVERIFY(!fresh->isHovering());
        QCOMPARE(again->mockup()->lines()[1]->text(), QStringLiteral("SOURCE TC  01:12:04:18"));
    }

    void reopenedDiagnosticsReadsCopyAgain()
    {
        m_helpState->setShowDiagnostics(true);
        QDialog* diagnostics = m_window->diagnosticsDialog();
        buttonTitled(diagnostics, QStringLiteral("Copy to Clipboard"))->click();
        // Shows that the title did change in the first window; without it the checks on the second
        // would pass even if copying had no effect on the button.
        QVERIFY(buttonTitled(diagnostics, QStringLiteral("Copied")));
        diagnostics->reject();

        m_helpState->setShowDiagnostics(true);
        QVERIFY(buttonTitled(m_window->diagnosticsDialog(), QStringLiteral("Copy to Clipboard")));
        QVERIFY(!buttonTitled(m_window->diagnosticsDialog(), QStringLiteral("Copied")));
    }

    void diagnosticsFollowsTheEnginesJobs()
    {
        QTemporaryDir footage;
        // Opened and closed without writing, which leaves a file of 0 bytes on disk for the engine
        // to fail on.
        QFile broken(footage.filePath(QStringLiteral("broken.mov")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.close();
        BurnInEngine* engine = m_engine;
        engine->enqueue({QUrl::fromLocalFile(broken.fileName())});

        m_helpState->setShowDiagnostics(true);
        auto* diagnostics = qobject_cast<DiagnosticsDialog*>(m_window->diagnosticsDialog());
        // The job is already queued here but has not failed, so the report must not count it yet.
        QVERIFY(diagnostics->shownReport().endsWith(QStringLiteral("\nNo failed files this session.")));

        // An empty file cannot be read, so its job fails; the shown report follows.
        m_runner->start();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isRunning(), 20000);
        QVERIFY(engine->jobs().first().status.isFailed());
        // The dialog is the one opened before the run, so its report has to change while it is on
        // screen.
        QVERIFY2(diagnostics->shownReport().contains(QStringLiteral("\nFailed files (1):\n\n- broken.mov\n  Failed: ")),
                 qPrintable(diagnostics->shownReport()));
        diagnostics->reject();

        // A window opened afterwards is handed the list as it is.
        m_helpState->setShowDiagnostics(true);
        // This dialog did not exist when the job failed. It can name the file only if it is given
        // the present list on opening, and not just later changes.
        diagnostics = qobject_cast<DiagnosticsDialog*>(m_window->diagnosticsDialog());
        QVERIFY(diagnostics->shownReport().contains(QStringLiteral("\n- broken.mov\n")));
    }

    void quitEndsTheEventLoop()
    {
        // The timer fires once exec() is turning the event loop. Triggered directly before it,
        // Quit would have no loop to end and exec() could then run on.
        QTimer::singleShot(0, this, [this] { actionTitled(*m_window, QStringLiteral("Quit"))->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
    }

    void closingDuringARunLeavesNoToolRunning()
    {
        QTemporaryDir folder;
        const QList<pid_t> encoders = startEndlessRun(folder);
        QVERIFY(!encoders.isEmpty());

        // As quitting does: the window goes, then the runner.
        delete m_window;
        // cleanup() deletes these members too, so a pointer left as it was would be deleted twice.
        m_window = nullptr;
        delete m_runner;
        m_runner = nullptr;
        QVERIFY(allEnded(encoders));
    }

    void quittingDuringARunAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("Ctrl+Q") << "Ctrl+Q";
        QTest::newRow("close button") << "close button";
    }

    // Asks twice in the same run: the first answer keeps going and must leave the run as it was,
    // the second stops it. The encoders' process ids then show that nothing is left running.
    void quittingDuringARunAsksFirst()
    {
        QFETCH(QString, how);
        QTemporaryDir folder;
        const QList<pid_t> encoders = startEndlessRun(folder);
        QVERIFY(!encoders.isEmpty());
        const auto quit = [this, &how] {
            if (how == QLatin1String("menu")) {
                actionTitled(*m_window, QStringLiteral("Quit"))->trigger();
            } else if (how == QLatin1String("Ctrl+Q")) {
                m_window->activateWindow();
                // Inside a lambda a failed QVERIFY leaves only the lambda. The check for the
                // question after quit() then ends the test.
                QVERIFY(QTest::qWaitForWindowActive(m_window));
                QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
            } else {
                m_window->close();
            }
        };

        quit();
        // The question is there as soon as quit() returns. It must not run an event loop of its
        // own, as the test could not go on to press its buttons.
        QMessageBox* question = m_window->quitQuestion();
        QVERIFY(question);
        QVERIFY(question->isVisible());
        QCOMPARE(question->windowModality(), Qt::WindowModal);
        QCOMPARE(question->parentWidget(), m_window);
        QVERIFY(m_window->isVisible());
        // Return keeps going, as the choice that loses nothing.
        QCOMPARE(question->defaultButton()->text(), QStringLiteral("Keep Going"));
        question->defaultButton()->click();
        QTRY_VERIFY(!m_window->quitQuestion());
        QVERIFY(m_window->isVisible());
        // Keep Going must not have touched the run, and the second half of the test needs it to be
        // still going.
        QVERIFY(m_engine->isRunning());

        quit();
        QVERIFY(m_window->quitQuestion());
        buttonTitled(m_window->quitQuestion(), QStringLiteral("Stop Encodes and Quit"))->click();
        QTRY_VERIFY(!m_window->isVisible());
        delete m_window;
        m_window = nullptr;
        delete m_runner;
        m_runner = nullptr;
        // Checked after the window and runner are gone, the same order as when the program ends.
        QVERIFY(allEnded(encoders));
    }

    // Without a run, quitting asks only while files still wait for a proxy,
    // and says how many.
    void quittingWithFilesWaitingAsksFirst_data()
    {
        QTest::addColumn<QStringList>("finished");
        QTest::addColumn<QString>("question");
        QTest::newRow("none waiting") << QStringList{"a.mov", "b.mov"} << QString();
        QTest::newRow("one waiting") << QStringList{"a.mov"} << "1 file is still waiting for a proxy.";
        QTest::newRow("two waiting") << QStringList() << "2 files are still waiting for a proxy.";
    }

    // The engine never runs here; jobs are set to done directly. In the row "one waiting", a.mov
    // is done and b.mov waits, so the question speaks of 1 file. With both done the window closes
    // without a question.
    void quittingWithFilesWaitingAsksFirst()
    {
        QFETCH(QStringList, finished);
        QFETCH(QString, question);
        QTemporaryDir folder;
        for (const char* name : {"a.mov", "b.mov"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Added one at a time so that a.mov is job 0 and b.mov is job 1, which the lines below
            // rely on.
            m_engine->enqueue({QUrl::fromLocalFile(file.fileName())});
        }
        // An unticked file waits too.
        m_engine->toggleSelected(m_engine->jobs().at(1).id);
        for (const QString& name : finished) {
            const ProxyJob& job = m_engine->jobs().at(name == QLatin1String("a.mov") ? 0 : 1);
            EngineStates::setJobStatus(*m_engine, job.id, JobStatus::done(), 1.0);
        }

        m_window->close();
        if (question.isEmpty()) {
            QVERIFY(!m_window->quitQuestion());
            // The early return matters: the rest of the test needs a question to answer, and this
            // row has none.
            QVERIFY(!m_window->isVisible());
            return;
        }
        QVERIFY(m_window->quitQuestion());
        QCOMPARE(m_window->quitQuestion()->text(), question);
        QVERIFY(m_window->isVisible());
        // Return keeps the window, where "Go" is.
        m_window->quitQuestion()->defaultButton()->click();
        QTRY_VERIFY(!m_window->quitQuestion());
        QVERIFY(m_window->isVisible());

        // After the first refusal, closing has to ask again and not remember the answer.
        m_window->close();
        buttonTitled(m_window->quitQuestion(), QStringLiteral("Quit"))->click();
        QTRY_VERIFY(!m_window->isVisible());
    }

    // A signal to quit mid-run quits as "Stop Encodes and Quit" does,
    // without the question: no encoder left, no work file left behind.
    void quitSignalsQuitWithoutAsking_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Sends a real signal to the test's own process. QuitSignals turns it into quitRequested, and
    // the window is expected to close without an answer from anyone.
    void quitSignalsQuitWithoutAsking()
    {
        QFETCH(int, signalNumber);
        QuitSignals quitSignals;
        // Connected before the signal is sent, as nothing else here would make the window react to
        // it.
        connect(&quitSignals, &QuitSignals::quitRequested, m_window, &MainWindow::quitWithoutAsking);
        QTemporaryDir folder;
        const QList<pid_t> encoders = startEndlessRun(folder);
        QVERIFY(!encoders.isEmpty());
        const QDir out(folder.filePath(QStringLiteral("burnin_proxies")));
        // Names that start with a dot are what the run keeps in the output folder while it works.
        // Seeing some before the signal gives the empty list at the end its meaning.
        const auto hiddenEntries = [&out] {
            return out.entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        // The run's claim is there while it works.
        QVERIFY(!hiddenEntries().isEmpty());
        // Also while the question is already being asked.
        if (signalNumber == SIGHUP) {
            // Only the SIGHUP row opens the question first. For it, the wait below also shows that
            // the signal takes an open question away.
            m_window->close();
            QVERIFY(m_window->quitQuestion());
        }

        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        // The signal is acted on in the event loop, so the window may still be visible right after
        // kill(). The waits keep the loop turning.
        QTRY_VERIFY(!m_window->isVisible());
        QTRY_VERIFY(!m_window->quitQuestion());
        delete m_window;
        m_window = nullptr;
        delete m_runner;
        m_runner = nullptr;
        QVERIFY(allEnded(encoders));
        QVERIFY2(hiddenEntries().isEmpty(), qPrintable(hiddenEntries().join(QLatin1Char(' '))));
    }

    // The program itself, searching a dropped folder whose storage stopped
    // answering, quits on a signal at once, with status 0: the storage holds
    // only the helper process that lists the folders for the search.
    void programQuitsWhileASearchWaitsOnStorage()
    {
        // Declared before the storage and so destroyed after it. If a check fails half way, the
        // storage lets go of its waiting processes before QProcess kills the program and waits for
        // its end.
        QProcess program;
        StuckStorage storage;
        if (!storage.unavailable().isEmpty())
            QSKIP(qPrintable(storage.unavailable()));
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The started program inherits this environment, so it reads and writes its settings in a
        // folder made for this test alone.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // The search's thread is still at work when the program goes: the
        // sanitizer build's leak check at exit is left out.
        const QString sanitizerOptions = QStringLiteral("ASAN_OPTIONS");
        if (environment.contains(sanitizerOptions))
            environment.insert(sanitizerOptions, environment.value(sanitizerOptions) + QStringLiteral(":detect_leaks=0"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/frameloom"),
                      {storage.silentFolder()});
        QVERIFY(program.waitForStarted());
        // The signal may go out only when the search has reached the storage; sooner, the program
        // would quit without the stuck listing that this test is about.
        QVERIFY(storage.waitForSilentListing());

        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        // All of it, while the storage still holds the search's helper process.
        QVERIFY(program.waitForFinished(10000));
        storage.release();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void stopEndsTheRunAtOnce()
    {
        QTemporaryDir folder;
        const QList<pid_t> encoders = startEndlessRun(folder);
        QVERIFY(!encoders.isEmpty());
        // Made before the press, so that an end that comes at once is counted too.
        QSignalSpy finished(m_runner, &RunController::runFinished);
        auto* stop = m_window->contentView()->findChild<QPushButton*>(QStringLiteral("stop"));
        QVERIFY(stop && stop->isVisible());
        stop->click();
        // One press: it waits, disabled, for the run to end.
        QVERIFY(!stop->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // The signal's first argument is true for a run that was stopped.
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!m_engine->isRunning());
        QVERIFY(allEnded(encoders));
        // The job waits again, and nothing is left at the proxy's name.
        QVERIFY(m_engine->jobs().first().status.isWaiting());
        // Worked out from the job's source by the same class the engine side uses, so the test
        // does not spell out the proxy's name itself.
        const QString proxy = OutputLocations::forSource(m_engine->jobs().first().sourcePath).finalOutput;
        QVERIFY(!QFileInfo::exists(proxy));
        // The window shows the end of the run on its next refresh.
        QTRY_VERIFY(m_window->contentView()->findChild<QWidget*>(QStringLiteral("controlBar"))->isVisible());
        // The summary says the run was stopped, and what still waits.
        QTRY_COMPARE(m_window->contentView()->findChild<QLabel*>(QStringLiteral("doneCount"))->text(),
                     QStringLiteral("Stopped: 0 done, 1 waiting"));
        // A new run goes back to the count.
        m_runner->start();
        // The fake encoder is still in place, so this run does not finish either and the count
        // stays at 0 of 1.
        QTRY_COMPARE(m_window->contentView()->findChild<QLabel*>(QStringLiteral("doneCount"))->text(),
                     QStringLiteral("0 of 1 done"));
        // Ends the second run here, so that cleanup() finds the engine idle.
        m_runner->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isRunning(), 20000);
    }

private:
    // Starts a run whose encoders never finish on their own; their process ids.
    QList<pid_t> startEndlessRun(const QTemporaryDir& folder)
    {
        // The source is a real clip although the encoder is fake. An empty path means that it
        // could not be made; callers see that as an empty list and fail.
        const QString source = MediaFixtures::makeSource(folder.path(), {});
        if (source.isEmpty())
            return {};
        const QString pidFile = folder.filePath(QStringLiteral("pids"));
        // The shell writes its own process id, and exec then turns that same process into sleep.
        // The id on file is thus the one of the process that goes on running. Left alone it ends
        // after 60 seconds.
        const QString ffmpeg = writeFakeTool(folder.path(), QStringLiteral("ffmpeg"),
                                             QStringLiteral("echo $$ >> '%1'; exec sleep 60").arg(pidFile));
        // Set before start(), so that the run picks up the fake tool and not the installed ffmpeg.
        FFmpegLocator::overrideToolPathsForTesting(ffmpeg, QString());
        m_engine->enqueue({QUrl::fromLocalFile(source)});
        m_runner->start();
        // A file that is not empty shows that at least one encoder is running. The wait turns the
        // event loop, which the run needs to get that far.
        if (!QTest::qWaitFor([&pidFile] { return QFileInfo(pidFile).size() > 0; }, 20000))
            return {};
        QFile text(pidFile);
        if (!text.open(QIODevice::ReadOnly))
            return {};
        QList<pid_t> pids;
        for (const QByteArray& line : text.readAll().split('\n')) {
            // The file ends in a line feed, so "4711\n" splits into "4711" and an empty piece.
            // Read as a number, that piece would be 0, and kill(0, 0) asks about the test's own
            // process group, which exists, so allEnded() could never be true.
            if (!line.trimmed().isEmpty())
                pids.append(pid_t(line.trimmed().toLong()));
        }
        return pids;
    }

    // True for an empty list as well, which is why callers check first that encoders were started.
    static bool allEnded(const QList<pid_t>& pids)
    {
        for (pid_t pid : pids) {
            // Signal 0 sends nothing and only asks whether the process exists. Of the errors,
            // ESRCH alone means that it is gone; a refusal such as EPERM means that it is still
            // there. A process that ended but was not yet waited for by its parent also counts as
            // existing.
            if (::kill(pid, 0) == 0 || errno != ESRCH)
                return false;
        }
        return true;
    }

    // Plain pointers, made by init() in this order and deleted by cleanup(). A test that deletes
    // one earlier has to set it to null.
    HelpState* m_helpState = nullptr;
    BurnInEngine* m_engine = nullptr;
    RunController* m_runner = nullptr;
    MainWindow* m_window = nullptr;
};

int main(int argc, char** argv)
{
    // Comes before the application object and the first QSettings, so that no settings path is
    // worked out from the user's own folders.
    isolateTestSettings();
    QApplication app(argc, argv);
    AppShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appshell.moc"
