// Runs the engine over the sources named on the command line, as the program
// would, and exits when the run has ended. The kill test ends it with SIGKILL
// in the middle of an encode.
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/JobRunner.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    BurnInEngine engine;
    JobRunner runner(&engine);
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
    return app.exec();
}
