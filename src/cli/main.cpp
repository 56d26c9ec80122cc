// frameloom-cli: the engine of the Frameloom window, run from a terminal, a
// script or a render farm. No widgets, no display, no session bus.
#include "cli/CliArguments.h"
#include "cli/ConsoleOutput.h"
#include "cli/JobEvents.h"
#include "cli/JsonReporter.h"
#include "cli/PlainReporter.h"
#include "cli/ReportText.h"
#include "cli/SignalWatcher.h"
#include "cli/TerminalReporter.h"
#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/JobRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int exitUsage = 2;

int usageError(const QString& error)
{
    ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n' + CliArguments::usageText());
    return exitUsage;
}

std::unique_ptr<Reporter> makeReporter(bool json)
{
    if (json)
        return std::make_unique<JsonReporter>();
    if (ConsoleOutput::outputIsTerminal())
        return std::make_unique<TerminalReporter>(QDir::currentPath());
    return std::make_unique<PlainReporter>(QDir::currentPath());
}

// 0 when nothing failed, 1 otherwise; 128 and the signal's number when a signal stopped the run.
int exitStatus(int caughtSignal, CompletionNotice::Counts counts)
{
    if (caughtSignal != 0)
        return 128 + caughtSignal;
    return counts.failed > 0 ? 1 : 0;
}

int runJobs(QCoreApplication& app, const CliArguments::Options& options)
{
    SignalWatcher signalWatcher({SIGINT, SIGTERM});
    BurnInEngine engine;
    JobRunner runner(&engine);
    // No notification from a terminal or a render node.
    runner.setNotifiesCompletion(false);
    if (options.maxEncodes)
        runner.setMaxEncodes(*options.maxEncodes);

    const std::unique_ptr<Reporter> reporter = makeReporter(options.json);
    JobEvents events(&engine);
    QObject::connect(&events, &JobEvents::happened, &app, [&reporter](const JobEvent& event) { reporter->report(event); });

    // Each path as one drop of it on the window.
    for (const QString& path : options.paths)
        engine.enqueue({QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))});
    if (!options.burnIn) {
        for (const ProxyJob& job : engine.jobs())
            engine.toggleBurnIn(job.id);
    }

    int caughtSignal = 0;
    QObject::connect(&signalWatcher, &SignalWatcher::caught, &app, [&caughtSignal, &runner](int signalNumber) {
        if (caughtSignal == 0)
            caughtSignal = signalNumber;
        runner.stop();
    });
    QObject::connect(&runner, &JobRunner::runFinished, &app, &QCoreApplication::quit);
    runner.startWithPreset(options.preset.value_or(engine.qualityPreset()));
    if (engine.isRunning())
        app.exec();

    events.reportStopped();
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(engine.jobs());
    const qsizetype stopped = std::count_if(engine.jobs().cbegin(), engine.jobs().cend(),
                                            [](const ProxyJob& job) { return job.status.isWaiting(); });
    reporter->finish(counts, stopped);
    ConsoleOutput::printError(ReportText::failureDetails(engine.jobs(), QDir::currentPath()));
    return exitStatus(caughtSignal, counts);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Before the engine reads the preset the window remembered.
    QCoreApplication::setApplicationName(u"Frameloom"_s);
    QCoreApplication::setOrganizationName(u"Frameloom"_s);

    const CliArguments::Parsed parsed = CliArguments::parse(QCoreApplication::arguments().mid(1));
    switch (parsed.action) {
    case CliArguments::Action::help:
        ConsoleOutput::printOut(CliArguments::helpText());
        return 0;
    case CliArguments::Action::version:
        ConsoleOutput::printOut(u"frameloom-cli " FRAMELOOM_VERSION "\n"_s);
        return 0;
    case CliArguments::Action::usageError:
        return usageError(parsed.error);
    case CliArguments::Action::run:
        break;
    }
    for (const QString& path : parsed.options.paths) {
        if (!QFileInfo::exists(path))
            return usageError(u"no such file or folder: '%1'"_s.arg(path));
    }
    return runJobs(app, parsed.options);
}
