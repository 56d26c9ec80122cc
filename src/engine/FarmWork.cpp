#include "engine/FarmWork.h"

#include "engine/BurnInEngine.h"
#include "engine/FailedProxy.h"
#include "engine/FarmLease.h"
#include "engine/FarmPlanFile.h"
#include "engine/JobOutputs.h"
#include "engine/LockWaits.h"
#include "engine/ManifestLog.h"
#include "engine/ProxyRequest.h"
#include "engine/ProxySettings.h"
#include "engine/TimecodeInRange.h"
#include "engine/WorkClaim.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/ProcessRunner.h"
#include "media/ProxyAccess.h"
#include "media/ProxyLength.h"
#include "media/SeekCheck.h"
#include "media/SourceKind.h"
#include "media/SourceName.h"
#include "media/SourceStatus.h"
#include "media/StopToken.h"
#include "media/VideoFrames.h"
#include "platform/FileDescriptor.h"
#include "platform/FileKeeper.h"
#include "platform/NoFollow.h"
#include "platform/PlantedLinks.h"
#include "platform/WorkFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace FarmWork {

namespace {

constexpr qsizetype planMaxBytes = 1 << 20;
// How long a join or an abandon waits for a claim that another process
// holds for a moment (to find the lease and leave the work alone).
constexpr int claimTries = 100;
constexpr unsigned long claimTryMilliseconds = 100;

Outcome failed(const QString& error, const QString& detail = QString())
{
    Outcome outcome;
    outcome.error = error;
    outcome.detail = detail;
    return outcome;
}

QString settingsText(const FarmPlanFile& file)
{
    return u"%1 | %2 s | %3 encodes | %4"_s.arg(ProxySettings::text(file.preset, file.burnIn))
        .arg(file.chunkSeconds)
        .arg(file.encodes)
        .arg(file.oneStep ? u"one step"_s : u"chunked"_s);
}

// What every step and the join of plan run, its work folder's path left
// out: each process has a folder of its own.
QByteArray digestOf(const EncodePlan& plan, const QString& workFolder, const FarmPlanFile& file)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const auto own = [&workFolder](const QStringList& arguments) {
        return QStringList(arguments).replaceInStrings(workFolder, u"@"_s).join(QChar(0x1f)).toUtf8() + '\n';
    };
    digest.addData(file.source.toUtf8() + '\n' + file.proxyName.toUtf8() + '\n' + file.identity.toUtf8() + '\n'
                   + settingsText(file).toUtf8() + '\n');
    for (const EncodeStep& step : plan.steps) {
        digest.addData(u"%1 %2 %3 %4\n"_s.arg(int(step.kind)).arg(step.index).arg(step.firstFrame).arg(step.frameCount)
                           .toUtf8());
        digest.addData(own(step.arguments));
    }
    digest.addData(own(plan.joinArguments));
    digest.addData(plan.concatList);
    return digest.result().toHex();
}

// The plan named by a path, with where its proxy and its work go.
// A step has the cores its scheduler gave it to itself: ffmpeg takes them all.
constexpr int stepThreads = 0;

struct Loaded {
    FarmPlanFile file;
    OutputLocations out;
};

std::variant<Loaded, Outcome> loadPlan(const QString& planPath)
{
    QFile planFile(planPath);
    if (!planFile.open(QIODevice::ReadOnly))
        return failed(u"cannot read the plan %1: %2"_s.arg(planPath, planFile.errorString()));
    QString problem;
    const std::optional<FarmPlanFile> file = FarmPlanFile::fromJson(planFile.read(planMaxBytes), &problem);
    if (!file)
        return failed(u"%1 is not a plan: %2"_s.arg(planPath, problem));
    const OutputLocations out = OutputLocations::forProxyName(file->source, file->proxyName, file->outputFolder);
    // A plan is only ever where its lease is: one anywhere else could send
    // the work and its parts where its writer chose.
    const QString leasePath = QFileInfo(FarmLease::planPath(out)).canonicalFilePath();
    if (leasePath.isEmpty() || leasePath != QFileInfo(planPath).canonicalFilePath())
        return failed(u"%1 is not where its lease is (%2): it was moved, or its lease has ended"_s.arg(
            planPath, FarmLease::planPath(out)));
    // Nor is it a link, or another user's: its parts are its user's alone.
    struct stat info {};
    const bool isOwnFile = NoFollow::kindOf(out.outDir, FarmLease::planPath(out)) == NoFollow::Kind::file
        && ::lstat(QFile::encodeName(FarmLease::planPath(out)).constData(), &info) == 0 && info.st_uid == ::geteuid();
    if (!isOwnFile)
        return failed(u"%1 is no plan of this user's: run its steps as the user who planned it"_s.arg(planPath));
    return Loaded{*file, out};
}

// Whether the plan file at out's lease is still the one of lease: not
// abandoned, joined, or planned anew meanwhile.
bool holdsLease(const OutputLocations& out, const QString& lease)
{
    QFile planFile(FarmLease::planPath(out));
    if (!planFile.open(QIODevice::ReadOnly))
        return false;
    QString problem;
    const std::optional<FarmPlanFile> file = FarmPlanFile::fromJson(planFile.read(planMaxBytes), &problem);
    return file && file->lease == lease;
}

// The source's identity now, asked where a storage that stops answering
// cannot hold the process; an error when it cannot be told, when the source
// is not a regular file, or when it differs from identity (unless empty).
std::variant<SourceIdentity, Outcome> unchangedSource(const QString& source, const QString& identity,
                                                      const StopToken* stop)
{
    const SourceStatus status = SourceStatus::of(source, stop);
    if (status.state == SourceStatus::State::storageFailed)
        return failed(status.failure.reason, status.failure.detail);
    if (status.state == SourceStatus::State::stopped)
        return failed(u"stopped"_s);
    if (!status.info)
        return failed(u"cannot read the source %1"_s.arg(source));
    // Not even probed: a FIFO would block ffprobe, a device would feed it for ever.
    if (const std::optional<QString> kind = SourceKind::notARegularFile(*status.info))
        return failed(u"not a regular file"_s,
                      u"%1 is %2, not a regular file: only files are encoded."_s.arg(source, *kind));
    const SourceIdentity now = SourceIdentity::from(*status.info);
    if (!identity.isEmpty() && now.text() != identity)
        return failed(u"source changed since it was planned"_s,
                      u"%1 was replaced or changed after its plan was made, so no part of the plan is of use any "
                      "more. Abandon the plan and plan the source again."_s
                          .arg(source));
    return now;
}

// A plan made in a work folder of this process's own.
struct Remade {
    EncodePlan plan;
    WorkFolder work;
    ProbedMetadata meta;
    SourceIdentity identity;
};

std::variant<std::unique_ptr<Remade>, Outcome> remake(const Loaded& loaded, const StopToken* stop)
{
    const FarmPlanFile& file = loaded.file;
    std::variant<SourceIdentity, Outcome> identity = unchangedSource(file.source, file.identity, stop);
    if (Outcome* notSame = std::get_if<Outcome>(&identity))
        return *notSame;
    auto remade = std::make_unique<Remade>();
    remade->identity = std::get<SourceIdentity>(identity);
    const MetadataProbe::Result probed = MetadataProbe::probe(file.source, stop, file.chunkSeconds, file.encodes);
    if (const Failure* failure = std::get_if<Failure>(&probed))
        return failed(failure->reason, failure->detail);
    remade->meta = std::get<ProbedMetadata>(probed);
    TimecodeInRange::keep(remade->meta);
    remade->work = WorkFolder::make(loaded.out.outDir, loaded.out.workArea, loaded.out.workPrefix);
    if (!remade->work.isOpen())
        return failed(u"cannot write to %1: %2"_s.arg(loaded.out.workArea, remade->work.problem()));
    const EncodeRequest request = proxyRequestFor(file.source, remade->meta, remade->identity, file.preset,
                                                  file.burnIn, file.outputFolder.has_value(), stepThreads);
    const WorkFolder& work = remade->work;
    const PlanPaths paths{loaded.out.finalOutput, work.pathFor(u"proxy.mp4"_s), work.path(), work.descriptor()};
    const QString font = FFmpegLocator::overlayFontPath();
    remade->plan = file.oneStep ? EncodePlanning::oneStep(request, paths, font)
                                : EncodePlanning::plan(request, paths, file.chunkSeconds, font, file.encodes);
    if (digestOf(remade->plan, work.path(), file) != file.digest)
        return failed(u"the plan does not fit the source as this machine reads it"_s,
                      u"Planned again here, %1 gives other steps than its plan holds: another version of ffmpeg "
                      "or other fonts than where it was planned. Run its steps on machines set up alike."_s
                          .arg(file.source));
    return remade;
}

// The seconds of sound in the file at path (through folder, if it goes
// through one), by ffprobe; nothing when it holds none.
std::optional<double> partSoundSeconds(const QString& path, const StopToken* stop, int folder)
{
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(),
                                           {u"-v"_s, u"error"_s, u"-select_streams"_s, u"a:0"_s, u"-show_entries"_s,
                                            u"stream=duration"_s, u"-of"_s, u"default=nw=1:nk=1"_s, path},
                                           stop, QString(), folder);
    bool isNumber = false;
    const double seconds = run.stdoutText.trimmed().toDouble(&isNumber);
    return run.succeeded() && isNumber ? std::optional(seconds) : std::nullopt;
}

// Whether the part at path holds all the step's frames, or all its sound:
// a run's checks of its chunks.
bool isWholePart(const FarmPlanFile::Step& step, const QString& path, const StopToken* stop, int folder = -1)
{
    if (step.kind == EncodeStep::Kind::audio) {
        const std::optional<double> seconds = partSoundSeconds(path, stop, folder);
        return seconds && std::abs(*seconds - step.soundSeconds) <= ProxyLength::toleratedSeconds;
    }
    return VideoFrames::summary(path, stop, folder).count == step.frameCount;
}

QString partPath(const OutputLocations& out, const FarmPlanFile::Step& step)
{
    return FarmLease::partsPath(out) + u'/' + step.part;
}

// Takes out's claim, waiting a little for another process that holds it
// for a moment; an error when it stays held or cannot be taken.
std::variant<WorkClaim, Outcome> claimFor(const OutputLocations& out, const StopToken* stop)
{
    for (int attempt = 0; attempt < claimTries && !(stop && stop->stopRequested()); ++attempt) {
        WorkClaim claim = WorkClaim::take(out.outDir, out.claimFile);
        if (claim.state() == WorkClaim::State::held)
            return claim;
        if (claim.state() != WorkClaim::State::busy)
            return failed(u"cannot take the claim %1: %2"_s.arg(out.claimFile, claim.problem()));
        QThread::msleep(claimTryMilliseconds);
    }
    return failed(u"%1 is held by another process"_s.arg(out.claimFile));
}

// The plan at planPath, with its proxy's claim held; or why not.
struct Claimed {
    Loaded loaded;
    WorkClaim claim;
};
std::variant<Claimed, Outcome> loadAndClaim(const QString& planPath, const StopToken* stop)
{
    std::variant<Loaded, Outcome> loadedOrNot = loadPlan(planPath);
    if (Outcome* notLoaded = std::get_if<Outcome>(&loadedOrNot))
        return *notLoaded;
    Loaded& loaded = std::get<Loaded>(loadedOrNot);
    std::variant<WorkClaim, Outcome> claimOrNot = claimFor(loaded.out, stop);
    if (Outcome* notClaimed = std::get_if<Outcome>(&claimOrNot))
        return *notClaimed;
    return Claimed{std::move(loaded), std::move(std::get<WorkClaim>(claimOrNot))};
}

Outcome planned(const QString& planPath, qsizetype steps, const QString& proxyPath)
{
    Outcome outcome;
    outcome.succeeded = true;
    outcome.planPath = planPath;
    outcome.steps = steps;
    outcome.proxyPath = proxyPath;
    return outcome;
}

// Writes the plan into work, then renames it to its lease's name in one step.
std::optional<Outcome> writePlan(const FarmPlanFile& file, const OutputLocations& out, const WorkFolder& work)
{
    const QByteArray text = file.toJson();
    const QByteArray name = "plan";
    // Readable by whoever works in the folder: they find the lease in it.
    FileDescriptor written(::openat(work.descriptor(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    const bool whole = written.isOpen() && ::write(written.get(), text.constData(), size_t(text.size())) == text.size()
        && ::fchmod(written.get(), 0644) == 0 && ::fsync(written.get()) == 0;
    const FileDescriptor area = NoFollow::open(out.outDir, out.workArea, O_RDONLY | O_DIRECTORY);
    const QByteArray leaseName = QFile::encodeName(QFileInfo(FarmLease::planPath(out)).fileName());
    if (whole && area.isOpen() && ::renameat(work.descriptor(), name.constData(), area.get(), leaseName.constData()) == 0)
        return std::nullopt;
    return failed(u"cannot write the plan %1: %2"_s.arg(FarmLease::planPath(out), QString::fromLocal8Bit(::strerror(errno))));
}

// The steps whose parts are not there, or not whole.
QList<qsizetype> missingSteps(const Loaded& loaded, const StopToken* stop)
{
    QList<qsizetype> missing;
    for (const FarmPlanFile::Step& step : loaded.file.steps) {
        if (!isWholePart(step, partPath(loaded.out, step), stop))
            missing.append(step.number);
    }
    return missing;
}

Outcome missingFailure(const QList<qsizetype>& missing)
{
    QStringList numbers;
    for (const qsizetype number : missing)
        numbers.append(QString::number(number));
    Outcome outcome = failed(u"missing steps: %1"_s.arg(numbers.join(u", "_s)),
                             u"The parts of steps %1 are not there or not whole; run those steps again, then join."_s
                                 .arg(numbers.join(u", "_s)));
    outcome.missingSteps = missing;
    return outcome;
}

// Every part linked into work, not moved: until the proxy is in place the
// parts stay where they are.
std::optional<Outcome> linkParts(const Loaded& loaded, const WorkFolder& work)
{
    const FileDescriptor parts =
        NoFollow::open(loaded.out.outDir, FarmLease::partsPath(loaded.out), O_RDONLY | O_DIRECTORY);
    for (const FarmPlanFile::Step& step : loaded.file.steps) {
        const QByteArray name = QFile::encodeName(step.part);
        if (!parts.isOpen() || ::linkat(parts.get(), name.constData(), work.descriptor(), name.constData(), 0) != 0)
            return failed(u"cannot take the part of step %1: %2"_s.arg(step.number)
                              .arg(QString::fromLocal8Bit(::strerror(errno))));
    }
    return std::nullopt;
}

// What keeps the joined file from being the proxy, by a run's checks: a
// source changed meanwhile, its access, its length, its frames.
std::optional<Outcome> proxyProblem(const Loaded& loaded, const Remade& remade, const StopToken* stop)
{
    std::variant<SourceIdentity, Outcome> identity = unchangedSource(loaded.file.source, loaded.file.identity, stop);
    if (Outcome* changed = std::get_if<Outcome>(&identity))
        return *changed;
    const EncodePlan& plan = remade.plan;
    const QString accessProblem = ProxyAccess::limit(plan.finishedPath, remade.identity.mode, remade.identity.group);
    if (!accessProblem.isEmpty())
        return failed(u"encode error"_s, accessProblem);
    const VideoFrames::Summary proxy = VideoFrames::summary(plan.finishedPath, stop, plan.workFolder);
    const double declared = ProxyLength::declaredSeconds(remade.meta);
    if (const std::optional<double> lacking = ProxyLength::missingSeconds(proxy.seconds, declared))
        return failed(u"proxy is %1 s short of the source"_s.arg(*lacking, 0, 'f', 1));
    if (remade.meta.frameCount > 0 && proxy.count != remade.meta.frameCount)
        return failed(u"proxy has %1 of the source's %2 frames"_s.arg(proxy.count).arg(remade.meta.frameCount));
    return std::nullopt;
}

// The checked proxy moved to its name, the lease ended, the line logged.
// Until the line is in the log it waits in the claim, for whoever holds it
// next: a process that ends before it has logged it leaves it there.
Outcome placeAndLog(const Loaded& loaded, Remade& remade, WorkClaim& claim, const StopToken* stop)
{
    const OutputLocations& out = loaded.out;
    const QByteArray line = ManifestLog::dataLine(QFileInfo(loaded.file.source).fileName(), out.proxyName(),
                                                  remade.meta, ManifestLog::Outcome::done,
                                                  QDateTime::currentDateTimeUtc())
                                .toUtf8();
    if (const QString notKept = claim.setPendingLine(line); !notKept.isEmpty())
        return failed(u"encode error"_s, notKept);
    if (const std::optional<Failure> notPlaced = EncodeSteps::putInPlace(remade.plan, out.finalOutput)) {
        claim.clearPending();
        return failed(notPlaced->reason, remade.work.shown(notPlaced->detail));
    }
    remade.work.remove();
    FarmLease::end(out);
    QString problem;
    if (!ManifestLog::append(out.outDir, line, stop, &problem))
        return failed(u"the proxy is in place, but its manifest line is not logged: %1"_s.arg(problem),
                      u"The line waits in %1; the next run of the source logs it."_s.arg(out.claimFile));
    claim.clearPending();
    FailedProxy::removeEarlier(out, loaded.file.source, loaded.file.outputFolder.has_value(), stop);
    return planned(QString(), loaded.file.steps.size(), out.finalOutput);
}

// How a plan ends when the source's outputs are not ready to be worked on.
std::optional<Outcome> unlessReady(const JobOutputs& outputs)
{
    switch (outputs.state) {
    case JobOutputs::State::busy:
        return failed(u"left alone: %1 is held by %2"_s.arg(
            outputs.busyClaim.file,
            outputs.busyClaim.holder.isEmpty() ? u"another process"_s : outputs.busyClaim.holder));
    case JobOutputs::State::alreadyDone: {
        Outcome outcome = planned(QString(), 0, outputs.out.finalOutput);
        outcome.alreadyThere = true;
        return outcome;
    }
    case JobOutputs::State::failed:
        return failed(outputs.failure.reason, outputs.failure.detail);
    case JobOutputs::State::ready:
        break;
    }
    return std::nullopt;
}

} // namespace

Outcome plan(const QString& source, const Settings& settings, const StopToken* stop)
{
    if (const std::optional<PlantedLinks::Refusal> refusal = PlantedLinks::resolve(source).refusal)
        return failed(u"%1: a link that another user put in %2 is not followed"_s.arg(source, refusal->folder),
                      PlantedLinks::explanation(*refusal));
    if (!SourceName::isVideoFileName(QFileInfo(source).fileName()))
        return failed(u"%1 is no video file (.mov, .mp4 or .mxf)"_s.arg(source));
    // Before anything is written beside it.
    std::variant<SourceIdentity, Outcome> identity = unchangedSource(source, QString(), stop);
    if (Outcome* unreadable = std::get_if<Outcome>(&identity))
        return *unreadable;
    const OutputTarget target{settings.outputFolder, {source}};
    JobOutputs outputs = JobOutputs::takeFor(source, target, stop);
    if (std::optional<Outcome> notReady = unlessReady(outputs))
        return *notReady;
    const OutputLocations& out = outputs.out;

    FarmPlanFile file;
    file.lease = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.source = source;
    file.outputFolder = settings.outputFolder;
    file.proxyName = out.proxyName();
    file.identity = std::get<SourceIdentity>(identity).text();
    file.preset = settings.preset;
    file.burnIn = settings.burnIn;
    file.chunkSeconds = BurnInEngine::chunkSeconds;
    file.encodes = std::max(1, settings.encodes);

    const MetadataProbe::Result probed = MetadataProbe::probe(source, stop, file.chunkSeconds, file.encodes);
    if (const Failure* failure = std::get_if<Failure>(&probed))
        return failed(failure->reason, failure->detail);
    ProbedMetadata meta = std::get<ProbedMetadata>(probed);
    TimecodeInRange::keep(meta);
    WorkFolder work = WorkFolder::make(out.outDir, out.workArea, out.workPrefix);
    if (!work.isOpen())
        return failed(u"cannot write to %1: %2"_s.arg(out.workArea, work.problem()));
    const EncodeRequest request = proxyRequestFor(source, meta, std::get<SourceIdentity>(identity), file.preset,
                                                  file.burnIn, target.isShared(), stepThreads);
    const PlanPaths paths{out.finalOutput, work.pathFor(u"proxy.mp4"_s), work.path(), work.descriptor()};
    // The seeks are tried once, here: the steps make the same plan again.
    const EncodePlan encodePlan = SeekCheck::checkedPlan(request, paths, file.chunkSeconds,
                                                         FFmpegLocator::overlayFontPath(), stop, file.encodes);
    if (stop && stop->stopRequested())
        return failed(u"stopped"_s);
    file.oneStep = !encodePlan.isChunked;
    file.digest = digestOf(encodePlan, work.path(), file);
    file.steps = FarmPlanFile::stepsOf(encodePlan);
    if (!NoFollow::makeFolder(out.outDir, FarmLease::partsPath(out), 0700))
        return failed(u"cannot make %1: %2"_s.arg(FarmLease::partsPath(out), QString::fromLocal8Bit(::strerror(errno))));
    if (std::optional<Outcome> notWritten = writePlan(file, out, work)) {
        FarmLease::end(out);
        return *notWritten;
    }
    return planned(FarmLease::planPath(out), file.steps.size(), out.finalOutput);
}

Outcome runStep(const QString& planPath, qsizetype number, const StopToken* stop)
{
    std::variant<Loaded, Outcome> loadedOrNot = loadPlan(planPath);
    if (Outcome* notLoaded = std::get_if<Outcome>(&loadedOrNot))
        return *notLoaded;
    const Loaded& loaded = std::get<Loaded>(loadedOrNot);
    const QList<FarmPlanFile::Step>& steps = loaded.file.steps;
    if (number < 1 || number > steps.size())
        return failed(u"the plan has no step %1: its steps are 1 to %2"_s.arg(number).arg(steps.size()));
    const FarmPlanFile::Step& step = steps[number - 1];
    const OutputLocations& out = loaded.out;
    // The lease lives on while the step works, however long that takes.
    // Held by a helper process, as a claim is: a plan on storage that stops
    // answering then holds the helper, never this process.
    const FileKeeper renewal(NoFollow::open(out.outDir, FarmLease::planPath(out), O_RDONLY), FileDescriptor(),
                             QByteArray(), FileDescriptor(), QByteArray(), LockWaits::current().heartbeat());
    const FileDescriptor parts = NoFollow::open(out.outDir, FarmLease::partsPath(out), O_RDONLY | O_DIRECTORY);
    if (!renewal.isHeld() || !parts.isOpen())
        return failed(u"the plan's lease has ended: %1 was joined or abandoned"_s.arg(planPath));

    Outcome outcome = planned(planPath, steps.size(), out.finalOutput);
    // A requeued step whose part is there already has nothing left to do;
    // one cut short left no part at all, as parts are renamed into place.
    const QString part = partPath(out, step);
    if (NoFollow::kindOf(out.outDir, part) == NoFollow::Kind::file) {
        if (isWholePart(step, part, stop)) {
            outcome.alreadyThere = true;
            return outcome;
        }
        NoFollow::removeFile(out.outDir, part);
    }
    std::variant<std::unique_ptr<Remade>, Outcome> remadeOrNot = remake(loaded, stop);
    if (Outcome* notRemade = std::get_if<Outcome>(&remadeOrNot))
        return *notRemade;
    const Remade& remade = *std::get<std::unique_ptr<Remade>>(remadeOrNot);
    const EncodeStep& encodeStep = remade.plan.steps[number - 1];
    if (const std::optional<Failure> failure = EncodeSteps::run(remade.plan, number - 1, [](double) {}, stop))
        return failed(remade.work.shown(failure->reason), remade.work.shown(failure->detail));
    if (!isWholePart(step, encodeStep.outputPath, stop, remade.work.descriptor()))
        return failed(u"step %1's part is not whole"_s.arg(number),
                      u"The part of step %1 does not hold what the plan gives it (%2 frames, or the whole sound); it "
                      "is not kept."_s
                          .arg(number)
                          .arg(step.frameCount));
    if (!holdsLease(out, loaded.file.lease))
        return failed(u"the plan's lease has ended: %1 was joined, abandoned or planned again"_s.arg(planPath));
    const QByteArray name = QFile::encodeName(step.part);
    if (::renameat(remade.work.descriptor(), name.constData(), parts.get(), name.constData()) != 0)
        return failed(u"cannot put the part of step %1 in %2: %3"_s.arg(number)
                          .arg(FarmLease::partsPath(out), QString::fromLocal8Bit(::strerror(errno))));
    return outcome;
}

Outcome join(const QString& planPath, const StopToken* stop)
{
    std::variant<Claimed, Outcome> claimedOrNot = loadAndClaim(planPath, stop);
    if (Outcome* notClaimed = std::get_if<Outcome>(&claimedOrNot))
        return *notClaimed;
    Claimed& claimed = std::get<Claimed>(claimedOrNot);
    const Loaded& loaded = claimed.loaded;
    if (!holdsLease(loaded.out, loaded.file.lease))
        return failed(u"the plan's lease has ended: %1 was joined, abandoned or planned again"_s.arg(planPath));
    if (const QList<qsizetype> missing = missingSteps(loaded, stop); !missing.isEmpty())
        return missingFailure(missing);
    std::variant<std::unique_ptr<Remade>, Outcome> remadeOrNot = remake(loaded, stop);
    if (Outcome* notRemade = std::get_if<Outcome>(&remadeOrNot))
        return *notRemade;
    Remade& remade = *std::get<std::unique_ptr<Remade>>(remadeOrNot);
    if (std::optional<Outcome> notLinked = linkParts(loaded, remade.work))
        return *notLinked;
    if (const std::optional<Failure> failure = EncodeSteps::join(remade.plan, stop))
        return failed(remade.work.shown(failure->reason), remade.work.shown(failure->detail));
    if (std::optional<Outcome> problem = proxyProblem(loaded, remade, stop))
        return *problem;
    return placeAndLog(loaded, remade, claimed.claim, stop);
}

Outcome abandon(const QString& planPath, const StopToken* stop)
{
    std::variant<Claimed, Outcome> claimedOrNot = loadAndClaim(planPath, stop);
    if (Outcome* notClaimed = std::get_if<Outcome>(&claimedOrNot))
        return *notClaimed;
    Claimed& claimed = std::get<Claimed>(claimedOrNot);
    const Loaded& loaded = claimed.loaded;
    FarmLease::end(loaded.out);
    return planned(QString(), loaded.file.steps.size(), loaded.out.finalOutput);
}

} // namespace FarmWork
