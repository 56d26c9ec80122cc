/*
 * Checks how launch arguments become URLs, which of them call for text alone, and how a later
 * launch passes its files to a window already open. The argument tests call CommandLine directly
 * with rows from their _data slots. The others start the built program through runProgram and
 * judge it by exit code and merged output. For the hand-over this process plays the first
 * instance: it claims the session and wires its window before launching, then watches the engine's
 * jobs, the notice and the activation signal.
 */
#include "TestEnvironment.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "engine/BurnInEngine.h"
#include "engine/RunController.h"
#include "platform/SessionInstance.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"
#include "ui/NoticeBanner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests live in <build>/tests; the program in <build>/bin.
QString programPath()
{
    // applicationDirPath() needs an application object, so this works only once main has made one.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/frameloom");
}

// The defaults stand for a run that did not start, crashed or timed out: -1 with no output, so a
// comparison with exit code 0 fails.
struct ProgramRun {
    int exitCode = -1;
    QString output;
};

// Runs the program and keeps this test's event loop turning meanwhile, so a
// window of this process can answer it.
ProgramRun runProgram(const QStringList& arguments, const QString& workingDir = QString(),
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // An empty folder leaves the child in this process's own working directory.
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programPath(), arguments);
    if (!process.waitForStarted())
        return {};
    const bool finished = QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000);
    // After 20 seconds the run counts as failed; returning destroys the QProcess, which kills a
    // child still running.
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

QStringList jobNames(const BurnInEngine& engine)
{
    QStringList names;
    for (const ProxyJob& job : engine.jobs())
        names << job.sourceName();
    return names;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void fileUrls_data();
    void fileUrls();
    void textOnlyArguments_data();
    void textOnlyArguments();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void laterLaunchHandsItsFilesToTheOpenWindow();
};

void CommandLineTest::fileUrls_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("relative") << "Card A/A001.MOV" << QUrl::fromLocalFile("/work/footage/Card A/A001.MOV");
    // The ".." has to be resolved, since URLs compare as written: /work/footage/../other/B.mxf
    // would not equal /work/other/B.mxf.
    QTest::newRow("parent") << "../other/B.mxf" << QUrl::fromLocalFile("/work/other/B.mxf");
    QTest::newRow("absolute") << "/media/card/C.mp4" << QUrl::fromLocalFile("/media/card/C.mp4");
    QTest::newRow("file URL") << "file:///media/card/D%20E.mov" << QUrl::fromLocalFile("/media/card/D E.mov");
    // Not a local path, so it must come through unchanged rather than be joined to the working
    // folder.
    QTest::newRow("web address") << "https://example.com/F.mov" << QUrl("https://example.com/F.mov");
}

void CommandLineTest::fileUrls()
{
    QFETCH(QString, argument);
    QFETCH(QUrl, url);
    QCOMPARE(CommandLine::fileUrls({argument}, "/work/footage"), QList<QUrl>{url});
}

void CommandLineTest::textOnlyArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("files") << QStringList{"frameloom", "A.mov"} << false;
    QTest::newRow("help") << QStringList{"frameloom", "--help"} << true;
    QTest::newRow("short version") << QStringList{"frameloom", "A.mov", "-v"} << true;
    // "--" ends the options, so the --help after it is a file name.
    QTest::newRow("a file named --help") << QStringList{"frameloom", "--", "--help"} << false;
    // The program's own name is no option.
    QTest::newRow("no arguments") << QStringList{"-h"} << false;
}

void CommandLineTest::textOnlyArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, textOnly);
    QCOMPARE(CommandLine::asksForTextOnly(arguments), textOnly);
}

void CommandLineTest::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("help") << "--help" << "Usage: ";
    QTest::newRow("version") << "--version" << "Frameloom 1.0";
}

void CommandLineTest::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run that sets it to offscreen would let a GUI start without
    // a display and hide the difference.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    const ProgramRun run = runProgram({option}, QString(), environment);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains(expected), qPrintable(run.output));
    if (option == QLatin1String("--help"))
        QVERIFY(run.output.contains("[FILE...]"));
}

void CommandLineTest::laterLaunchHandsItsFilesToTheOpenWindow()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: run the tests under dbus-run-session");
    // This process holds the session's window, wired as the program wires it.
    SessionInstance instance;
    // Must come before any launch: the program started below has to find the session already taken
    // by this process.
    QCOMPARE(instance.claim({}), SessionInstance::Role::first);
    HelpState helpState;
    BurnInEngine engine;
    RunController runner(&engine);
    MainWindow window(&engine, &runner, &helpState);
    QObject::connect(&instance, &SessionInstance::activationRequested, &window, &MainWindow::bringToFront);
    QObject::connect(&instance, &SessionInstance::openRequested, window.contentView(), &ContentView::addItems);
    window.show();
    QSignalSpy activations(&instance, &SessionInstance::activationRequested);

    QTemporaryDir footage;
    for (const char* name : {"A001.MOV", "notes.txt"}) {
        QFile file(footage.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A later launch with relative names, from the footage folder.
    const ProgramRun second = runProgram({"A001.MOV", "notes.txt"}, footage.path());
    QCOMPARE(second.exitCode, 0);
    // Polled, because the launched program may exit before this window has finished adding what it
    // was handed.
    QTRY_COMPARE(jobNames(engine), QStringList{"A001.MOV"});
    // The relative name has to be resolved against the later launch's folder, not this process's.
    QCOMPARE(engine.jobs().first().sourcePath, footage.filePath("A001.MOV"));
    QTRY_COMPARE(window.contentView()->notice()->text(), QString("1 file added; 1 item skipped: not a video file"));
    QCOMPARE(activations.size(), 1);

    // Without files it only brings the window forward.
    QCOMPARE(runProgram({}).exitCode, 0);
    // The spy keeps counting: one activation from the launch with files, one from this.
    QTRY_COMPARE(activations.size(), 2);
    QCOMPARE(engine.jobs().size(), 1);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // A full QApplication, since the hand-over test builds a real MainWindow in this process.
    QApplication app(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandline.moc"
