// Runs the engine over the sources named on the command line, as the program
// would, and exits when the run has ended, printing one line a job: its
// source's file name, a colon and its status label. Tests end it with
// SIGKILL in the middle of a job, or start two at once on one folder.
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/RunController.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    BurnInEngine engine;
    RunController runner(&engine);
    const QStringList sources = app.arguments().mid(1);
    for (const QString& source : sources)
        engine.enqueue({QUrl::fromLocalFile(source)});
    QObject::connect(&engine, &BurnInEngine::isRunningChanged, &app, [&app](bool running) {
        if (!running)
            app.quit();
    });
    runner.start();
    if (!engine.isRunning())
        return 1;
    const int status = app.exec();
    QTextStream out(stdout);
    for (const ProxyJob& job : engine.jobs())
        out << job.sourceName() << ": " << job.status.label() << '\n';
    return status;
}
