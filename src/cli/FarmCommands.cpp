/*
 * Carries out one farm command and turns its outcome into console output and an exit status. run
 * starts perform on a worker thread and keeps the main thread in the event loop, so that a caught
 * signal can ask the work to stop while it is going. When the worker is done it posts a quit to
 * the loop; the main thread then joins it, and only after that reads the outcome. A signal takes
 * precedence over the outcome, and is answered with a status alone.
 */
#include "cli/FarmCommands.h"

#include "cli/ConsoleOutput.h"
#include "cli/JsonLines.h"
#include "cli/SignalWatcher.h"
#include "engine/EncodeSlots.h"
#include "engine/FarmWork.h"
#include "media/StopToken.h"
#include "platform/AbsolutePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <csignal>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace FarmCommands {

namespace {

using CliArguments::FarmMode;

constexpr int exitFailed = 1;

// Runs on the worker thread. It relies on the checks made when the arguments were parsed: at least
// one path, and for runStep a second one that is a number of 1 or more.
FarmWork::Outcome perform(const CliArguments::Options& options, QualityPreset preset, const StopToken* stop)
{
    // The source for a plan, the plan itself for the other commands.
    const QString first = AbsolutePath::of(options.paths.first());
    switch (options.farm) {
    case FarmMode::plan: {
        FarmWork::Settings settings;
        settings.preset = preset;
        settings.burnIn = options.burnIn;
        if (options.outputFolder)
            settings.outputFolder = AbsolutePath::of(*options.outputFolder);
        settings.encodes = options.maxEncodes.value_or(EncodeSlots::forThisMachine());
        // The folder is made before planning starts. One that exists already counts as success,
        // and the error repeats the folder as the user typed it.
        if (settings.outputFolder && !QDir().mkpath(*settings.outputFolder)) {
            FarmWork::Outcome outcome;
            outcome.error = u"cannot make the folder '%1'"_s.arg(*options.outputFolder);
            return outcome;
        }
        return FarmWork::plan(first, settings, stop);
    }
    case FarmMode::runStep:
        return FarmWork::runStep(first, options.paths[1].toLongLong(), stop);
    case FarmMode::join:
        return FarmWork::join(first, stop);
    // Both leave the switch for the abandon call below, so a caller must not come here without a
    // farm command.
    case FarmMode::abandon:
    case FarmMode::none:
        break;
    }
    return FarmWork::abandon(first, stop);
}

// An empty list gives an empty array, so an error line carries missing_steps in either case.
QJsonArray numbers(const QList<qsizetype>& steps)
{
    QJsonArray array;
    for (const qsizetype step : steps)
        array.append(step);
    return array;
}

// The text goes to standard error even with --json, which adds an object on standard output. An
// empty detail adds no blank line.
void reportFailure(const FarmWork::Outcome& outcome, bool json)
{
    const QString detail = outcome.detail.isEmpty() ? QString() : outcome.detail + u'\n';
    ConsoleOutput::printError(u"frameloom-cli: "_s + outcome.error + u'\n' + detail);
    if (json)
        ConsoleOutput::printOut(JsonLines::farmLine(u"error"_s, {{u"exit_status"_s, exitFailed},
                                                                 {u"text"_s, outcome.error},
                                                                 {u"detail"_s, outcome.detail},
                                                                 {u"missing_steps"_s, numbers(outcome.missingSteps)}}));
}

// The plan's path and its number of steps, a line each, for scripts.
void reportSuccess(const CliArguments::Options& options, const FarmWork::Outcome& outcome)
{
    // Named for the plan command; in the other cases this is the plan's path, and is reported
    // under the key "plan".
    const QString source = AbsolutePath::of(options.paths.first());
    switch (options.farm) {
    case FarmMode::plan:
        if (options.json)
            ConsoleOutput::printOut(JsonLines::farmLine(
                u"plan"_s, {{u"source"_s, source},
                            {u"plan"_s, outcome.alreadyThere ? QJsonValue() : QJsonValue(outcome.planPath)},
                            {u"steps"_s, outcome.steps},
                            {u"proxy"_s, outcome.proxyPath},
                            {u"already_done"_s, outcome.alreadyThere}}));
        else if (outcome.alreadyThere)
            ConsoleOutput::printError(u"frameloom-cli: %1: its proxy is there already (%2); nothing to plan\n"_s.arg(
                source, outcome.proxyPath));
        else
            ConsoleOutput::printOut(u"%1\n%2\n"_s.arg(outcome.planPath).arg(outcome.steps));
        return;
    case FarmMode::runStep:
        if (options.json)
            ConsoleOutput::printOut(JsonLines::farmLine(u"step"_s, {{u"plan"_s, source},
                                                                   {u"step"_s, options.paths[1].toLongLong()},
                                                                   {u"steps"_s, outcome.steps},
                                                                   {u"already_done"_s, outcome.alreadyThere}}));
        else
            ConsoleOutput::printOut(u"step %1 of %2: %3\n"_s.arg(options.paths[1])
                                        .arg(outcome.steps)
                                        .arg(outcome.alreadyThere ? u"its part was there already"_s
                                                                  : u"part made"_s));
        return;
    case FarmMode::join:
        if (options.json)
            ConsoleOutput::printOut(JsonLines::farmLine(u"done"_s, {{u"plan"_s, source}, {u"proxy"_s, outcome.proxyPath}}));
        else
            ConsoleOutput::printOut(outcome.proxyPath + u'\n');
        return;
    case FarmMode::abandon:
    case FarmMode::none:
        break;
    }
    if (options.json)
        ConsoleOutput::printOut(JsonLines::farmLine(u"abandoned"_s, {{u"plan"_s, source}}));
    else
        ConsoleOutput::printOut(u"abandoned %1\n"_s.arg(source));
}

} // namespace

// Blocks until the command has ended. Returns 0, 1 on failure, or 128 plus the number of the
// signal that stopped it.
int run(QCoreApplication& app, const CliArguments::Options& options, QualityPreset preset)
{
    // As a run: a closed terminal, a scheduler's cancel or a closed output ends the tools at once.
    SignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
    StopToken stop;
    int caughtSignal = 0;
    QObject::connect(&signalWatcher, &SignalWatcher::caught, &app, [&](int signalNumber) {
        // The first signal sets the exit status: SIGINT (2) followed by SIGTERM (15) still gives
        // 130.
        if (caughtSignal == 0)
            caughtSignal = signalNumber;
        stop.requestStop();
    });
    FarmWork::Outcome outcome;
    std::thread worker([&] {
        outcome = perform(options, preset, &stop);
        // Queued, not called directly: a worker that finishes before exec() has started would
        // otherwise quit a loop that is not running yet, and exec() would then wait for good.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    // The worker writes outcome and uses stop by reference, so it must have ended before outcome
    // is read and before these locals go away.
    worker.join();
    // Tested before the outcome, so a command cut short by a signal is not reported as an ordinary
    // failure.
    if (caughtSignal != 0)
        return 128 + caughtSignal;
    if (!outcome.succeeded) {
        reportFailure(outcome, options.json);
        return exitFailed;
    }
    reportSuccess(options, outcome);
    return 0;
}

} // namespace FarmCommands
