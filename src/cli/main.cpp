// frameloom-cli: the engine of the Frameloom window, run from a terminal, a
// script or a render farm. No widgets, no display, no session bus.
#include "cli/CliArguments.h"
#include "cli/ConsoleOutput.h"
#include "cli/FarmCommands.h"
#include "cli/JobEvents.h"
#include "cli/JsonLines.h"
#include "cli/JsonReporter.h"
#include "cli/PlainReporter.h"
#include "cli/ReportText.h"
#include "cli/SignalWatcher.h"
#include "cli/StartupStorage.h"
#include "cli/StandardStreams.h"
#include "cli/TerminalReporter.h"
#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/EnqueueOutcome.h"
#include "engine/RunController.h"
#include "engine/OutputLocations.h"
#include "platform/AbsolutePath.h"
#include "platform/LockReach.h"
#include "platform/PlantedLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int exitUsage = 2;
constexpr int exitFailed = 1;
constexpr int exitNoVideo = 3;
// As a program killed by SIGPIPE ends: its output has no reader.
constexpr int exitOutputClosed = 128 + SIGPIPE;

// Whether --json was asked for among the options, whatever else is wrong with them.
bool asksForJson(const QStringList& arguments)
{
    const qsizetype optionsEnd = arguments.indexOf(u"--"_s);
    return arguments.mid(0, optionsEnd < 0 ? arguments.size() : optionsEnd).contains(u"--json"_s);
}

// A run that does not start says why on standard error and, for scripts
// that asked for JSON, in an error object as well.
int notStarted(int status, const QString& error, bool json)
{
    if (json)
        ConsoleOutput::printOut(JsonLines::errorLine(status, error));
    return status;
}

int usageError(const QString& error)
{
    ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n' + CliArguments::usageText());
    return notStarted(exitUsage, error, asksForJson(QCoreApplication::arguments().mid(1)));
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
int exitStatus(int caughtSignal, CompletionNotice::Counts counts, bool skippedSome)
{
    if (caughtSignal != 0)
        return 128 + caughtSignal;
    return counts.failed > 0 || skippedSome ? exitFailed : 0;
}

// The folder given with --output as the user means it: a link of the user's
// own on the way is the user's choice, and taken as the folder it names; one
// that another user planted is not followed (PlantedLinks).
PlantedLinks::Resolved outputFolderPath(const QString& given)
{
    return PlantedLinks::resolve(AbsolutePath::of(given));
}

QString joinedPaths(const QStringList& paths)
{
    QStringList quoted;
    for (const QString& path : paths)
        quoted.append(u'\'' + path + u'\'');
    return quoted.join(u", "_s);
}

// Claims and the manifest keep the processes of other machines off a folder
// only where locks reach them: where they do not, said once, loudly.
std::optional<QString> localLocksWarning(const QList<ProxyJob>& jobs, const std::optional<QString>& outputFolder)
{
    QSet<QString> asked;
    for (const ProxyJob& job : jobs) {
        const QString outDir = OutputLocations::outDirFor(job.sourcePath, outputFolder);
        if (asked.contains(outDir))
            continue;
        asked.insert(outDir);
        if (const std::optional<QString> fileSystem = LockReach::staysOnThisMachine(outDir))
            return u"warning: %1 is on %2, whose locks do not reach other machines: processes of other machines "
                   u"working in it at the same time would make the same proxies and log them again. Run the "
                   u"processes for it on this machine only, or keep it on a file system that shares locks (NFSv4, "
                   u"CephFS, Lustre mounted with flock)."_s.arg(outDir, *fileSystem);
    }
    return std::nullopt;
}

// The sources a run of the same PATHs would take, in its order; made of them is nothing.

// Each path named as one drop of it on the window; a name that is not valid
// UTF-8 is skipped. Every problem is said on standard error.
EnqueueOutcome enqueueNamed(BurnInEngine& engine, const CliArguments::Options& options, const QStringList& unnamedPaths)
{
    const SourceSearch::Depth depth = options.recursive ? SourceSearch::Depth::subfolders : SourceSearch::Depth::ownFiles;
    EnqueueOutcome outcome;
    for (const QString& path : options.paths) {
        if (!unnamedPaths.contains(path))
            outcome += engine.enqueuePaths({AbsolutePath::of(path)}, depth, &SignalWatcher::stopToken());
    }
    for (const QString& path : unnamedPaths)
        outcome.problems.append(u"%1: skipped, its name is not valid UTF-8"_s.arg(path));
    for (const QString& problem : outcome.problems)
        ConsoleOutput::printError(u"frameloom-cli: "_s + problem + u'\n');
    return outcome;
}

int listSources(const CliArguments::Options& options, const QStringList& unnamedPaths)
{
    BurnInEngine engine;
    // A --output folder is left out of the search, as a run leaves it out; it
    // is not made, and one a run would refuse is refused here too.
    if (options.outputFolder) {
        const PlantedLinks::Resolved resolved = outputFolderPath(*options.outputFolder);
        if (resolved.refusal) {
            ConsoleOutput::printError(u"frameloom-cli: cannot use the folder '%1': %2\n"_s.arg(
                *options.outputFolder, PlantedLinks::explanation(*resolved.refusal)));
            return exitFailed;
        }
        engine.setOutputFolder(resolved.path);
    }
    const EnqueueOutcome outcome = enqueueNamed(engine, options, unnamedPaths);
    const char end = options.nullSeparated ? '\0' : '\n';
    for (const ProxyJob& job : engine.jobs())
        ConsoleOutput::printOut(options.json ? JsonLines::sourceLine(job.sourcePath)
                                             : QFile::encodeName(job.sourcePath) + end);
    if (!outcome.problems.isEmpty())
        return exitFailed;
    if (engine.jobs().isEmpty()) {
        ConsoleOutput::printError(u"frameloom-cli: no video file in %1\n"_s.arg(joinedPaths(options.paths)));
        return exitNoVideo;
    }
    return 0;
}

int runJobs(QCoreApplication& app, const CliArguments::Options& options, QualityPreset preset,
            const QStringList& unnamedPaths)
{
    // SIGHUP: the terminal or ssh session closed. SIGPIPE: nobody reads the
    // output any more. Both stop the run as SIGTERM does.
    SignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH});
    BurnInEngine engine;
    if (options.outputFolder) {
        // Made when missing, its missing parents with it, as --help says.
        const PlantedLinks::Resolved resolved = outputFolderPath(*options.outputFolder);
        if (resolved.refusal) {
            const QString error = u"cannot use the folder '%1': %2"_s.arg(*options.outputFolder,
                                                                          PlantedLinks::explanation(*resolved.refusal));
            ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n');
            return notStarted(exitFailed, error, options.json);
        }
        const QString folder = resolved.path;
        if (!QDir().mkpath(folder)) {
            const QString error = u"cannot make the folder '%1'"_s.arg(*options.outputFolder);
            ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n');
            return notStarted(exitFailed, error, options.json);
        }
        engine.setOutputFolder(folder);
    }
    RunController runner(&engine);
    if (options.maxEncodes)
        runner.setMaxEncodes(*options.maxEncodes);

    const std::unique_ptr<Reporter> reporter = makeReporter(options.json);
    JobEvents events(&engine, options.noWait);
    QObject::connect(&events, &JobEvents::happened, &app, [&reporter](const JobEvent& event) { reporter->report(event); });


    const EnqueueOutcome outcome = enqueueNamed(engine, options, unnamedPaths);
    // A signal while the sources were searched for ends the search and the program.
    if (const int signalNumber = SignalWatcher::firstCaught()) {
        const QString error = u"stopped while the sources were searched for"_s;
        ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n');
        return notStarted(128 + signalNumber, error, options.json);
    }
    if (engine.jobs().isEmpty()) {
        if (!outcome.problems.isEmpty())
            return notStarted(exitFailed, outcome.problems.join(u'\n'), options.json);
        const QString hint = options.recursive || outcome.inSubfolders == 0
            ? QString()
            : u" (%1 in sub-folders: add -r to take them)"_s.arg(outcome.inSubfolders);
        const QString error = u"no video file in %1%2"_s.arg(joinedPaths(options.paths), hint);
        ConsoleOutput::printError(u"frameloom-cli: "_s + error + u'\n');
        return notStarted(exitNoVideo, error, options.json);
    }
    if (const std::optional<QString> warning = localLocksWarning(engine.jobs(), engine.outputFolder())) {
        ConsoleOutput::printError(u"frameloom-cli: "_s + *warning + u'\n');
        if (options.json)
            ConsoleOutput::printOut(JsonLines::warningLine(*warning));
    }
    if (!options.burnIn) {
        for (const ProxyJob& job : engine.jobs())
            engine.toggleBurnIn(job.id);
    }

    int caughtSignal = 0;
    QObject::connect(&signalWatcher, &SignalWatcher::caught, &app, [&](int signalNumber) {
        if (signalNumber == SIGWINCH) {
            reporter->resized();
            return;
        }
        if (caughtSignal == 0)
            caughtSignal = signalNumber;
        runner.stop();
    });
    QObject::connect(&runner, &RunController::runFinished, &app, &QCoreApplication::quit);
    runner.startWithPreset(preset);
    if (engine.isRunning())
        app.exec();

    events.reportStopped();
    RunSummary summary;
    summary.counts = CompletionNotice::countJobs(engine.jobs());
    // Left to the process that makes it, as a skipped source counts as done.
    summary.counts.done += events.leftToOthers();
    summary.stopped = std::count_if(engine.jobs().cbegin(), engine.jobs().cend(),
                                    [](const ProxyJob& job) { return job.status.isWaiting(); });
    summary.exitStatus = exitStatus(caughtSignal, summary.counts, !outcome.problems.isEmpty());
    summary.problems = outcome.problems;
    reporter->finish(summary);
    ConsoleOutput::printError(ReportText::failureDetails(engine.jobs(), QDir::currentPath()));
    return summary.exitStatus;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked first: a file opened later could take the closed stream's number.
    if (!StandardStreams::outputIsOpen()) {
        ConsoleOutput::printError(u"frameloom-cli: standard output is closed; nothing was done\n"_s);
        return exitOutputClosed;
    }
    QCoreApplication app(argc, argv);
    // The engine's settings are the window's; the preset is chosen apart from them.
    QCoreApplication::setApplicationName(u"Frameloom"_s);
    QCoreApplication::setOrganizationName(u"Frameloom"_s);

    const CliArguments::Parsed parsed = CliArguments::parse(QCoreApplication::arguments().mid(1));
    switch (parsed.action) {
    case CliArguments::Action::help:
        ConsoleOutput::printOut(CliArguments::helpText());
        return 0;
    case CliArguments::Action::version:
        ConsoleOutput::printOut(u"frameloom-cli " FRAMELOOM_VERSION "\n"_s + ReportText::toolsLine());
        return 0;
    case CliArguments::Action::usageError:
        return usageError(parsed.error);
    case CliArguments::Action::run:
        break;
    }
    const CliArguments::PresetChoice preset =
        CliArguments::chosenPreset(parsed.options, qEnvironmentVariable("FRAMELOOM_PRESET"));
    if (!preset.error.isEmpty())
        return usageError(preset.error);
    // Asked first, where a storage that stops answering cannot hold the program.
    QStringList named = parsed.options.paths;
    if (parsed.options.outputFolder)
        named.append(*parsed.options.outputFolder);
    const StartupStorage::Outcome storage = StartupStorage::check(named);
    if (!storage.problem.isEmpty()) {
        ConsoleOutput::printError(u"frameloom-cli: "_s + storage.problem + u'\n');
        return notStarted(storage.signalNumber != 0 ? 128 + storage.signalNumber : exitFailed, storage.problem,
                          parsed.options.json);
    }
    if (parsed.options.farm != CliArguments::FarmMode::none)
        return FarmCommands::run(app, parsed.options, preset.preset);
    if (parsed.options.outputFolder) {
        const QFileInfo output(*parsed.options.outputFolder);
        if (output.exists() && !output.isDir())
            return usageError(u"'%1' is not a folder"_s.arg(*parsed.options.outputFolder));
    }
    // A name whose bytes are not UTF-8 reaches the program with replacement
    // marks and is found under no name: said so, never taken for a typing error.
    QStringList unnamedPaths;
    for (const QString& path : parsed.options.paths) {
        if (QFileInfo::exists(path))
            continue;
        if (!path.contains(QChar::ReplacementCharacter))
            return usageError(u"no such file or folder: '%1'"_s.arg(path));
        unnamedPaths.append(path);
    }
    if (parsed.options.list)
        return listSources(parsed.options, unnamedPaths);
    return runJobs(app, parsed.options, preset.preset, unnamedPaths);
}
