/*
 * Sends keys and clicks to a main window built in this process, and starts the built program as a
 * child process, to check focus, menus, row selection, remembered geometry, quitting on signals
 * and a queue that outlives a kill. main() passes through twice: the first pass sets a marker in
 * the environment and replaces itself with xvfb-run, the second finds the marker and runs the
 * tests. One window manager process and one help state serve the whole run, while init() builds a
 * new engine, controller and window for each test function. The tests that use that window call
 * showActive() before sending input, because keys go to whatever holds the focus.
 */
#include "FakeOpener.h"
#include "TestEnvironment.h"

#include "app/HelpDialog.h"
#include "app/MainWindow.h"
#include "engine/BurnInEngine.h"
#include "engine/QueueKeeper.h"
#include "engine/RunController.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"
#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

#include <csignal>

#include <unistd.h>

// The window on a real X display (Xvfb) under a real window manager
// (openbox), where focus, activation, menus and maximising are the window
// manager's business: the program runs itself again under xvfb-run.
class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Without openbox this returns early and m_windowManager stays in the NotRunning state, which
    // geometryAndMaximisedStateAreRemembered() looks at to skip itself.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted());
        // Give it the moment it takes to manage the screen.
        QTest::qWait(500);
    }

    void cleanupTestCase()
    {
        // If openbox was never started there is nothing to terminate, and waitForFinished()
        // returns false at once.
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void init()
    {
        // The stored geometry has to go before MainWindow is built, or the size left by an earlier
        // test's window could shape this one.
        QSettings(QStringLiteral("Frameloom"), QStringLiteral("Frameloom")).remove(QStringLiteral("windowGeometry"));
        m_engine = std::make_unique<BurnInEngine>();
        m_runner = std::make_unique<RunController>(m_engine.get());
        m_window = std::make_unique<MainWindow>(m_engine.get(), m_runner.get(), &m_helpState);
    }

    void cleanup()
    {
        // Reverse order of init(): the window holds raw pointers to the controller and the engine,
        // and the controller one to the engine, so each goes before what it points to.
        m_window.reset();
        m_runner.reset();
        m_engine.reset();
    }

    void returnPressesTheFocusedButton()
    {
        FakeOpener opener;
        QTemporaryDir folder;
        for (const char* name : {"A001.MOV", "A002.MOV"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            m_engine->enqueue({QUrl::fromLocalFile(file.fileName())});
        }
        showActive();
        ContentView* view = m_window->contentView();
        QTRY_VERIFY(view->findChild<QPushButton*>(QStringLiteral("go"))->isVisible());
        // The spy listens before the first Tab, so a Go press at any point of the walk to the
        // other button would be counted.
        QSignalSpy goPressed(view->findChild<QPushButton*>(QStringLiteral("go")), &QAbstractButton::clicked);

        // Tab to "Show in Folder", as the keyboard does, and press Return.
        auto* reveal = view->findChild<QPushButton*>(QStringLiteral("reveal"));
        while (QApplication::focusWidget() != reveal) {
            // With no focused widget there would be nothing to send the next Tab to, so the test
            // ends here instead of passing on a null pointer.
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(reveal, Qt::Key_Return);
        // Exactly one entry is expected, and it is the folder, not either of the two files in it.
        QTRY_COMPARE(opener.openedPaths(), QStringList{folder.path()});
        // Checked after the folder was opened, so the Return has been dealt with by now and a zero
        // means something.
        QCOMPARE(goPressed.size(), 0);
        QVERIFY(!m_engine->isRunning());

        // A click on the window's background leaves no button focused: Return is Go.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, 4));
        QTRY_COMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(goPressed.size(), 1);
        // Any run that Go began must be over before cleanup() destroys the engine.
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isRunning(), 20000);
    }

    void menusOpenFromTheKeyboard()
    {
        showActive();
        QMenu* file = m_window->menuBar()->actions().first()->menu();
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        // Its first item, Add Files…, opens the file dialog.
        QTest::keyClick(file, Qt::Key_A);
        QFileDialog* dialog = nullptr;
        // QTRY_VERIFY evaluates its expression again on each try, so the assignment inside it
        // repeats the search until the dialog exists, and leaves the pointer set for the lines
        // below.
        QTRY_VERIFY((dialog = m_window->findChild<QFileDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->reject();

        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QTRY_VERIFY(m_window->helpDialog() && m_window->helpDialog()->isVisible());
        // The Escape below goes to the application's focus widget, so the help dialog must be the
        // active window first.
        QTRY_VERIFY(QApplication::activeWindow() == m_window->helpDialog());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Closing has to leave helpDialog() null; a dialog that was merely hidden would fail here.
        QTRY_VERIFY(!m_window->helpDialog());
    }

    // Rows are chosen with clicks and Shift, Delete removes them, and a
    // right click or the menu key opens a row's menu, all through the
    // display and the window manager as a user's hands would.
    void rowsAreChosenRemovedAndHaveMenus()
    {
        QTemporaryDir folder;
        for (const char* name : {"A001.MOV", "A002.MOV", "A003.MOV", "A004.MOV"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            m_engine->enqueue({QUrl::fromLocalFile(file.fileName())});
        }
        showActive();
        auto* list = m_window->contentView()->findChild<JobListView*>(QStringLiteral("jobListView"));
        QTRY_COMPARE(list->rowWidgets().size(), 4);
        clickOn(nameOf(list->rowWidgets()[0]), Qt::LeftButton);
        // A range from row 0 to row 2 takes in A001, A002 and A003, so of four jobs Delete leaves
        // one, A004.MOV.
        clickOn(nameOf(list->rowWidgets()[2]), Qt::LeftButton, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // Sent to the native window rather than to the list, so Qt itself routes the key to the
        // focus widget; hence the wait for the list's focus just before.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Delete);
        QTRY_COMPARE(m_engine->jobs().size(), 1);
        QCOMPARE(m_engine->jobs().first().sourceName(), QStringLiteral("A004.MOV"));

        clickOn(nameOf(list->rowWidgets()[0]), Qt::RightButton);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = list->findChild<QMenu*>(QStringLiteral("jobRowMenu"))) && menu->isVisible());
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        // Waits until the closed menu is gone as an object, so that the search by the same name
        // further down can't find the old one.
        QTRY_VERIFY(!list->findChild<QMenu*>(QStringLiteral("jobRowMenu")));

        // From the keyboard: Shift+F10 in the row (the menu key's event comes
        // from the display itself), then Remove.
        QWidget* include = list->rowWidgets()[0]->focusableControls().first();
        include->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), include);
        QTest::keyClick(m_window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY((menu = list->findChild<QMenu*>(QStringLiteral("jobRowMenu"))) && menu->isVisible());
        QTest::keyClick(menu, Qt::Key_R);
        QTRY_VERIFY(m_engine->jobs().isEmpty());
    }

    void geometryAndMaximisedStateAreRemembered()
    {
        // Maximising is a request that a window manager carries out, so without one running the
        // waits below could not succeed.
        if (m_windowManager.state() != QProcess::Running)
            QSKIP("openbox is not installed (Debian package openbox): nothing maximises a window");
        showActive();
        m_window->resize(700, 560);
        // The normal size must have settled before the window is maximised, since 700 by 560 is
        // what the next window has to return to.
        QTRY_COMPARE(m_window->size(), QSize(700, 560));
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        // The maximised state and the new size can arrive separately, so both are awaited before
        // closing.
        QTRY_VERIFY(m_window->width() > 700);
        m_window->close();

        // Built only after the close above, so that it starts from what the closed window stored.
        MainWindow next(m_engine.get(), m_runner.get(), &m_helpState);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QTRY_VERIFY(next.isMaximized());
        // Restored from maximised, it has its earlier size again.
        next.showNormal();
        QTRY_COMPARE(next.size(), QSize(700, 560));
        // This window closes in its normal state, so the third one must come up unmaximised at the
        // same 700 by 560.
        next.close();

        MainWindow third(m_engine.get(), m_runner.get(), &m_helpState);
        third.show();
        QVERIFY(QTest::qWaitForWindowExposed(&third));
        QVERIFY(!third.isMaximized());
        QTRY_COMPARE(third.size(), QSize(700, 560));
    }

    // The program itself, told to quit by a signal, ends as its window's
    // "Quit" does: cleanly, with status 0.
    void programQuitsOnASignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void programQuitsOnASignal()
    {
        QFETCH(int, signalNumber);
        // Declared before the process, so it is destroyed after it: if a check fails early,
        // QProcess kills the child before its settings folder is removed.
        QTemporaryDir config;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // Only the marker is taken out; the display and platform variables stay, so the child
        // opens its window on the same virtual screen.
        environment.remove(QStringLiteral("FRAMELOOM_ON_XVFB"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/frameloom"), QStringList());
        QVERIFY(program.waitForStarted());
        // Time for its window to come up.
        QTest::qWait(1500);
        // Still running at this point, so the exit checked below follows from the signal and not
        // from a failed start.
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(10000));
        // A process ended by a signal's default action is reported as CrashExit, so NormalExit
        // shows that the program handled the signal itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // It closed its window as Quit does, which remembers the window.
        const QSettings settings(config.filePath(QStringLiteral("Frameloom/Frameloom.conf")), QSettings::IniFormat);
        QVERIFY(!settings.value(QStringLiteral("windowGeometry")).toString().isEmpty());
    }

    // The program killed outright, as a crash ends it, keeps its queue: the
    // next launch has it back, ahead of the files that launch is handed.
    void theQueueSurvivesAKill()
    {
        QTemporaryDir home;
        QTemporaryDir sources;
        QStringList paths;
        for (const char* name : {"a.mov", "b.mov", "c.mov"}) {
            QFile file(sources.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            paths.append(file.fileName());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.remove(QStringLiteral("FRAMELOOM_ON_XVFB"));
        BurnInEngine engine;
        // A second view of the queue file the child writes: with XDG_DATA_HOME set to "data" under
        // home, Qt's data location adds the organisation and application names. The local engine
        // gets no jobs here; the store is only asked for kept().
        const QueueKeeper store(&engine, home.filePath(QStringLiteral("data/Frameloom/Frameloom/queue.json")));
        const auto keptPaths = [&store] {
            QStringList kept;
            for (const KeptJob& job : store.kept())
                kept.append(job.sourcePath);
            return kept;
        };

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(programPath(), paths.mid(0, 2));
        QVERIFY(first.waitForStarted());
        // The kill must wait until a.mov and b.mov are in the file, because SIGKILL can't be
        // caught and gives the program no chance to save on its way out.
        QTRY_COMPARE_WITH_TIMEOUT(keptPaths(), paths.mid(0, 2), 20000);
        first.kill();
        QVERIFY(first.waitForFinished(10000));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        // mid(2) hands over c.mov alone, so finding a, b, c in that order proves that the kept
        // jobs were restored and come first.
        second.start(programPath(), paths.mid(2));
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(keptPaths(), paths, 20000);
        // Quitting on a signal keeps them too.
        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(keptPaths(), paths);
    }

private:
    static QWidget* nameOf(const JobRowWidget* row) { return row->findChild<QWidget*>(QStringLiteral("name")); }

    // A click on widget's middle, sent to the window as the display sends it.
    void clickOn(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        // The point is in the window's coordinates, so the widget must be a descendant of
        // m_window. The native handle exists only once the window has been created, so
        // showActive() comes first.
        const QPoint inWindow = widget->mapTo(m_window.get(), widget->rect().center());
        QTest::mouseClick(m_window->windowHandle(), button, modifiers, inWindow);
    }

    // The program is looked for in a "bin" folder beside the test's own: a test in /build/tests
    // starts /build/tests/../bin/frameloom.
    static QString programPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/frameloom");
    }

    // Exposure is awaited before activation is asked for, and activation before returning, since
    // keyboard focus belongs to the active window.
    void showActive()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    QProcess m_windowManager;
    // Outlives each window that is given its address, and is not reset between test functions.
    HelpState m_helpState;
    // Declared in order of dependence, so that even plain member destruction takes the window
    // first and the engine last.
    std::unique_ptr<BurnInEngine> m_engine;
    std::unique_ptr<RunController> m_runner;
    std::unique_ptr<MainWindow> m_window;
};

int main(int argc, char** argv)
{
    // The marker stops the second pass from starting xvfb-run again without end. It is set in this
    // process's environment, which execvp() hands on.
    if (qEnvironmentVariableIsEmpty("FRAMELOOM_ON_XVFB")) {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()) {
            std::puts("SKIP   : xvfb-run is not installed (Debian package xvfb)");
            return 0;
        }
        qputenv("FRAMELOOM_ON_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                     const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
        // argv[0] is copied too, so xvfb-run gets this program as its command, followed by the
        // original options; a test name given to the first pass reaches qExec() in the second.
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        // execvp() finds the end of the list by this null pointer.
        arguments.push_back(nullptr);
        execvp("xvfb-run", arguments.data());
        // Reached only if execvp() failed, as on success it doesn't return.
        std::perror("xvfb-run");
        return 1;
    }
    // Comes before the application and the first window, so that no settings are read or written
    // ahead of it.
    isolateTestSettings();
    QApplication app(argc, argv);
    WindowManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowmanager.moc"
