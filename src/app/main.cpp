#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PlatformTheme.h"
#include "app/QuitSignals.h"
#include "app/RunIndicators.h"
#include "app/VersionInfo.h"
#include "engine/BurnInEngine.h"
#include "engine/QueueKeeper.h"
#include "engine/RunController.h"
#include "platform/SessionInstance.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"
#include "ui/RunEndNotice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace {

QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --help and --version: printed by a core application, which needs no display.
int printText(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    CommandLine::configure(parser);
    parser.process(core);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Before the engine reads the remembered preset.
    QCoreApplication::setApplicationName(QStringLiteral("Frameloom"));
    QCoreApplication::setOrganizationName(QStringLiteral("Frameloom"));
    QCoreApplication::setApplicationVersion(VersionInfo::versionString(VersionInfo::shortVersion()));
    if (CommandLine::asksForTextOnly(rawArguments(argc, argv)))
        return printText(argc, argv);

    PlatformTheme::apply();
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("frameloom"));
    QApplication::setWindowIcon(AppIcon::icon());
    QCommandLineParser parser;
    CommandLine::configure(parser);
    parser.process(app);
    const QList<QUrl> files = CommandLine::fileUrls(parser.positionalArguments(), QDir::currentPath());

    SessionInstance instance;
    switch (instance.claim(files)) {
    case SessionInstance::Role::first:
        break;
    case SessionInstance::Role::handedOver:
        return 0;
    case SessionInstance::Role::unanswered:
        std::fputs("Frameloom is already open in this session, but its window does not answer.\n", stderr);
        return 1;
    }

    HelpState helpState;
    BurnInEngine engine;
    // Destroyed after the window and before the engine: it stops and joins a
    // run in progress.
    RunController runner(&engine);
    // Keeps the session awake and the taskbar informed while a run is going.
    RunIndicators indicators(&engine);
    MainWindow window(&engine, &runner, &helpState);
    // The queue outlives the window: kept as it changes, restored at launch.
    QueueKeeper keeper(&engine, QueueKeeper::defaultFile());
    // A click on the run's end notice does what "Show in Folder" does.
    RunEndNotice runEndNotice(&engine, &runner, [&window] { window.contentView()->revealOutputDir(); });
    runEndNotice.setWindow(&window);
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &MainWindow::quitWithoutAsking);
    QObject::connect(&instance, &SessionInstance::activationRequested, &window, &MainWindow::bringToFront);
    QObject::connect(&instance, &SessionInstance::openRequested, window.contentView(), &ContentView::addItems);
    window.show();
    // Before the files named at launch, so the queue keeps its order.
    window.contentView()->restoreQueue(keeper.kept());
    if (!files.isEmpty())
        window.contentView()->addItems(files);
    return app.exec();
}
