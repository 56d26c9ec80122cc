#include "engine/JobWork.h"

#include "engine/EncodeSlots.h"
#include "engine/FailedProxy.h"
#include "engine/JobOutputs.h"
#include "engine/JobProgress.h"
#include "engine/KeptParts.h"
#include "engine/LockWaits.h"
#include "engine/ProxyRequest.h"
#include "engine/ProxySettings.h"
#include "engine/RunContext.h"
#include "engine/TimecodeInRange.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/OutputStorage.h"
#include "media/ProxyAccess.h"
#include "media/ProxyLength.h"
#include "media/SeekCheck.h"
#include "media/SourceKind.h"
#include "media/SourceStatus.h"
#include "media/VideoFrames.h"
#include "platform/PlantedLinks.h"
#include "platform/UserName.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <variant>

namespace {

// Progress reports of one job reach the window at most this often.
constexpr qint64 reportIntervalMilliseconds = 250;

// One decimal is enough for the messages: 12.34 becomes "12.3".
QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1);
}

QString shortReason(double missingSeconds)
{
    return QStringLiteral("proxy is %1 s short of the source").arg(secondsText(missingSeconds));
}

QString shortDetail(double missingSeconds, double declaredSeconds)
{
    return QStringLiteral("The source declares %1 s, but only %2 s of it could be read: %3 s are missing, most "
                          "likely because the file is truncated.")
        .arg(secondsText(declaredSeconds), secondsText(declaredSeconds - missingSeconds), secondsText(missingSeconds));
}

QString lostFramesDetail(qint64 proxyFrames, qint64 sourceFrames)
{
    return QStringLiteral("The source shows %1 frames, but the proxy holds %2: frames were lost or repeated on the "
                          "way.")
        .arg(sourceFrames)
        .arg(proxyFrames);
}

// Why a proxy failed its checks, then where it is kept, or why it is not (notKept).
QString keptDetail(const QString& checkDetail, const QString& keptPath, const QString& notKept)
{
    if (!notKept.isEmpty())
        return QStringLiteral("%1 Nothing made of it is kept (%2); the next run encodes the source again.")
            .arg(checkDetail, notKept);
    return QStringLiteral("%1 What it holds is kept as %2, not at the proxy's name, so the next run encodes the "
                          "source again.")
        .arg(checkDetail, keptPath);
}

// Whether the source's status now shows the file it was before: both
// unreadable counts as unchanged, as the tools said what they met.
bool isUnchanged(const std::optional<struct stat>& now, const std::optional<SourceIdentity>& before)
{
    if (!now || !before)
        return !now && !before;
    return SourceIdentity::from(*now) == *before;
}

} // namespace

// Members are destroyed in reverse order of declaration, so m_work goes while m_claim still
// exists. Keep that order in the class.
JobWork::~JobWork() = default;

std::optional<Failure> JobWork::refusedLink(const QString& source)
{
    const PlantedLinks::Resolved resolved = PlantedLinks::resolve(source);
    if (!resolved.refusal)
        return std::nullopt;
    const PlantedLinks::Refusal& refusal = *resolved.refusal;
    return Failure{FailureKind::sourceUnreadable,
                   QStringLiteral("a link that %1 put in %2 is not followed")
                       .arg(UserName::of(refusal.owner), refusal.folder),
                   PlantedLinks::explanation(refusal)
                       + QStringLiteral(" Nothing was read or written; use the file's own path, or a link of your own.")};
}

JobWork::Preparation JobWork::prepare(const ProxyJob& job, RunContext& run, Reading reading)
{
    WorkClaim claim;
    std::variant<std::unique_ptr<JobWork>, JobEnd> made = make(job, run, reading, claim);
    if (auto* work = std::get_if<std::unique_ptr<JobWork>>(&made))
        return {Prepared::encode, std::move(*work), std::nullopt, WorkClaim()};
    const JobEnd& end = std::get<JobEnd>(made);
    return {end.outcome == JobEnd::Outcome::waitsForClaim ? Prepared::claimHeld : Prepared::over, nullptr, end,
            std::move(claim)};
}

std::variant<std::unique_ptr<JobWork>, JobEnd> JobWork::make(const ProxyJob& job, RunContext& run,
                                                             Reading reading, WorkClaim& claim)
{
    const QUuid id = job.id;
    const QString source = job.sourcePath;
    // Before anything is written beside it, or into the folder a link leads to.
    if (const std::optional<Failure> refused = refusedLink(source))
        return JobEnd::failed(*refused);
    // Asked where a storage that stops answering cannot hold the run, before
    // anything is written there; nothing is logged on one that does not answer.
    const OutputStorage::Check output =
        OutputStorage::of(OutputLocations::outDirFor(source, run.target.folder), &run.toolStop);
    if (output.state == OutputStorage::Check::State::stopped)
        return JobEnd::putBack();
    if (output.state == OutputStorage::Check::State::failed)
        return JobEnd::failed(output.failure);
    JobOutputs outputs = JobOutputs::takeFor(source, run.target, &run.toolStop, job.replacesProxy);
    claim = std::move(outputs.claim);
    if (run.toolStop.stopRequested())
        return JobEnd::putBack();
    const OutputLocations out = outputs.out;
    if (outputs.madeOutDir)
        run.madeOutputFolder(out);
    if (outputs.state != JobOutputs::State::busy)
        run.claimWaits.forget(id);
    switch (outputs.state) {
    case JobOutputs::State::busy:
        run.noteClaimHeld(source, out);
        // Nobody can hold a run up for ever with a claim of their own.
        if (const std::optional<Failure> given = run.claimWaits.check(id, outputs.busyClaim, LockWaits::current()))
            return JobEnd::failed(*given);
        return JobEnd::waitsForClaim();
    case JobOutputs::State::alreadyDone:
        // Parts of a proxy that is made now are of no use.
        KeptParts::discard(out);
        return JobEnd::alreadyDone(out.finalOutput,
                                   ProxySettings::differenceLabel(outputs.madeWith, run.preset, job.burnInEnabled));
    case JobOutputs::State::failed:
        // Nothing was read and nothing written: like a skip, no log line.
        return JobEnd::failed(outputs.failure);
    case JobOutputs::State::ready:
        break;
    }

    // Failed by another process while this run went on: its line stands for
    // this job too, and the failure's mark is held for this run as well.
    if (const std::optional<Failure> failure = run.failureElsewhere(source, job.sourceName(), out)) {
        run.holdFailureMark(source, out);
        return JobEnd::failed(*failure);
    }

    // Asked where a storage that stops answering cannot hold the run.
    const SourceStatus status = SourceStatus::of(source, &run.toolStop);
    if (status.state == SourceStatus::State::stopped)
        return JobEnd::putBack();
    if (status.state == SourceStatus::State::storageFailed)
        return JobEnd::failed(status.failure,
                              RunContext::failureLine(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed));

    // Not even probed: a FIFO would block ffprobe, a device would feed it for ever.
    const std::optional<QString> kind = status.info ? SourceKind::notARegularFile(*status.info) : std::nullopt;
    if (kind) {
        const QString detail = QStringLiteral("%1 is %2, not a regular file: only files are encoded.")
                                   .arg(source, *kind);
        return JobEnd::failed({FailureKind::notARegularFile, QStringLiteral("not a regular file"), detail},
                              RunContext::failureLine(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed));
    }

    // A job gone from the list meanwhile ends here, with nothing to tell.
    const bool readingShown = reading == Reading::shown;
    if (readingShown && !run.showReading(id))
        return JobEnd::putBack();

    const std::optional<SourceIdentity> identity =
        status.info ? std::optional(SourceIdentity::from(*status.info)) : std::nullopt;

    const MetadataProbe::Result probeResult = MetadataProbe::probe(source, &run.toolStop, run.chunkSeconds, run.encodesAtOnce);
    if (run.toolStop.stopRequested())
        return JobEnd::putBack();
    if (const Failure* failure = std::get_if<Failure>(&probeResult)) {
        // A source that cannot be read was being read, ahead or not.
        if (!readingShown && !run.showReading(id))
            return JobEnd::putBack();
        return JobEnd::failed(*failure,
                              RunContext::failureLine(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed));
    }

    ProbedMetadata probed = std::get<ProbedMetadata>(probeResult);
    QStringList notes;
    if (const std::optional<QString> timecodeNote = TimecodeInRange::keep(probed))
        notes.append(*timecodeNote);

    WorkFolder work = WorkFolder::make(out.outDir, out.workArea, out.workPrefix);
    if (!work.isOpen()) {
        const QString reason = QStringLiteral("cannot write to %1: %2").arg(out.workArea, work.problem());
        return JobEnd::failed({FailureKind::cannotWrite, reason, reason});
    }

    std::unique_ptr<JobWork> prepared(new JobWork);
    prepared->m_run = &run;
    prepared->m_id = id;
    prepared->m_source = source;
    prepared->m_out = out;
    prepared->m_finalPath = out.finalOutput;
    prepared->m_replacesProxy = job.replacesProxy;
    prepared->m_claim = std::move(claim);
    prepared->m_identity = identity;
    prepared->m_meta = probed;
    prepared->m_readingShown = readingShown;
    prepared->m_notes = notes;
    const int threads = EncodeSlots::threadsPerEncode(run.encodesAtOnce);
    const EncodeRequest request =
        proxyRequestFor(source, probed, identity, run.preset, job.burnInEnabled, run.target.isShared(), threads);
    // ffmpeg is handed paths inside the private work folder only.
    const PlanPaths paths{prepared->m_finalPath, work.pathFor(QStringLiteral("proxy.mp4")), work.path(),
                          work.descriptor()};
    prepared->m_plan =
        SeekCheck::checkedPlan(request, paths, run.chunkSeconds, FFmpegLocator::overlayFontPath(), &run.toolStop,
                               run.encodesAtOnce);
    // Stopped while its seeks were tried: the one step it fell back to is not this source's plan.
    if (run.toolStop.stopRequested())
        return JobEnd::putBack();
    const EncodePlan& plan = prepared->m_plan;
    prepared->m_sharesDone.fill(0.0, plan.steps.size());
    prepared->m_stepFinished.fill(false, plan.steps.size());
    prepared->m_keptBinding = identity ? KeptParts::binding(*identity, request.madeWith, plan) : QByteArray();
    // What an earlier stop kept of this very encode is not encoded again.
    for (const qsizetype index : KeptParts::take(out, prepared->m_keptBinding, plan, &run.toolStop)) {
        prepared->m_stepFinished[index] = true;
        prepared->m_sharesDone[index] = 1.0;
        prepared->m_takenFrames += plan.steps[index].frameCount;
    }
    prepared->m_stepTaken = prepared->m_stepFinished;
    prepared->m_work = std::move(work);
    // What was taken is kept again: a stop meanwhile loses nothing.
    if (run.toolStop.stopRequested())
        return prepared->withKeptParts(JobEnd::putBack());
    return prepared;
}

bool JobWork::begin()
{
    // A job gone from the list keeps nothing for a next run.
    m_isGone = !(m_readingShown || m_run->showReading(m_id)) || !m_run->showEncoding(m_id, m_notes);
    if (m_isGone)
        return false;
    m_reporting = std::make_unique<RepeatingCall>(std::chrono::milliseconds(reportIntervalMilliseconds),
                                                  [this] { reportWhenDue(); });
    return true;
}

bool JobWork::runStep(qsizetype index, const std::function<void(double share)>& onShare,
                      const std::function<void()>& onToolEnded)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_sinceFirstStep.isValid())
            m_sinceFirstStep.start();
    }
    // Kept by an earlier stop and checked since: its part is in place already.
    if (m_stepTaken.at(index)) {
        onShare(1.0);
        return true;
    }
    // A plan of one step writes the finished file itself: what its check
    // reads of it is what the finish checks.
    VideoFrames::Summary* const finished = isFinishedByItsStep() ? &m_finishedPicture : nullptr;
    const std::optional<Failure> failed = EncodeSteps::run(m_plan, index, onShare, &m_stop, finished, onToolEnded);
    const bool runStopped = m_run->toolStop.stopRequested();
    std::lock_guard lock(m_mutex);
    m_stepFinished[index] = !failed;
    if (failed && !m_failure && !runStopped) {
        m_failure = failed;
        // The other chunks of a failed job are of no use any more.
        m_stop.requestStop();
    }
    return !failed;
}

bool JobWork::isFinishedByItsStep() const
{
    return m_plan.steps.size() == 1 && m_plan.steps.front().outputPath == m_plan.finishedPath;
}

void JobWork::reportShare(qsizetype index, double share)
{
    {
        std::lock_guard lock(m_mutex);
        m_sharesDone[index] = share;
    }
    reportWhenDue();
}

void JobWork::reportWhenDue()
{
    std::lock_guard lock(m_mutex);
    if (!m_sinceFirstStep.isValid())
        return;
    if (m_sinceReport.isValid() && m_sinceReport.elapsed() < reportIntervalMilliseconds)
        return;
    const double seconds = static_cast<double>(m_sinceFirstStep.elapsed()) / 1000.0;
    // The pace is that of this run's encodes: kept parts took no time.
    const std::optional<JobProgress::Estimate> estimate =
        JobProgress::estimate(m_plan.steps, m_sharesDone, m_plan.totalFrames, seconds, m_takenFrames);
    if (!estimate)
        return;
    m_sinceReport.start();
    m_run->reportProgress(m_id, estimate->progress, estimate->etaSeconds);
}

std::optional<Failure> JobWork::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool JobWork::finish()
{
    const std::optional<JobEnd> end = endOfWork();
    m_reporting.reset();
    // Stopped before the move: the stop discards what was made.
    if (!end)
        return false;
    // What is left of the work goes now, whatever the outcome, unless its
    // storage stopped answering: it is a leftover for the claim's next holder then.
    if (m_outputUnanswered) {
        m_work.leave();
        m_claim.abandon();
    } else {
        m_work.remove();
    }
    const bool isDone = end->outcome == JobEnd::Outcome::done;
    // The whole proxy supersedes what an earlier run kept of a failed one.
    if (isDone)
        FailedProxy::removeEarlier(m_out, m_source, m_run->target.isShared(), &m_run->toolStop);
    if (m_run->conclude(m_id, *end) && isDone)
        m_claim.clearPending();
    return true;
}

std::optional<JobEnd> JobWork::endOfWork()
{
    std::optional<Failure> encodeFailure = failure();
    // Nothing of the end is asked of a storage that stopped answering, nor logged there.
    const std::optional<Failure> unanswered = encodeFailure && encodeFailure->kind == FailureKind::storageFailed
        ? encodeFailure
        : outputStorageFailure();
    if (m_run->toolStop.stopRequested())
        return std::nullopt;
    if (unanswered) {
        m_outputUnanswered = true;
        return JobEnd::failed(*unanswered, std::nullopt, m_notes);
    }
    if (!encodeFailure)
        encodeFailure = joinParts();
    if (m_run->toolStop.stopRequested())
        return std::nullopt;
    // A step that failed may have failed on a new file (a chunk that starts
    // past its end), so a changed source is the reason either way.
    std::optional<Failure> failed = sourceChange();
    if (m_run->toolStop.stopRequested())
        return std::nullopt;
    if (!failed)
        failed = encodeFailure;
    // Kept aside or put in place, it is never more readable than its source.
    if (!failed)
        failed = narrowedAccess();
    if (!failed) {
        failed = proxyShortfall();
        // A check cut short shows nothing, so the proxy is not moved either.
        if (m_run->toolStop.stopRequested())
            return std::nullopt;
        if (failed)
            failed = keptAside(*failed);
    }
    if (failed)
        return failedEnd(*failed);
    const QByteArray line = doneLine();
    if (const std::optional<Failure> notKept = keepPendingLine(line))
        return failedEnd(*notKept);
    if (const std::optional<Failure> notPlaced = place())
        return failedEnd(*notPlaced);
    return JobEnd::done(m_out.finalOutput, {m_out, m_source, line}, m_notes);
}

JobEnd JobWork::failedEnd(const Failure& failure) const
{
    // The tools' words name the work folder as they reached it; its user knows it by its path.
    const Failure shown{failure.kind, m_work.shown(failure.reason), m_work.shown(failure.detail)};
    return JobEnd::failed(shown,
                          RunContext::failureLine(m_out, m_source, m_meta, ManifestLog::Outcome::encodeFailed),
                          m_notes);
}

std::optional<Failure> JobWork::outputStorageFailure() const
{
    const OutputStorage::Check output = OutputStorage::of(m_work.shownPath(), &m_run->toolStop);
    if (output.state == OutputStorage::Check::State::failed)
        return output.failure;
    return std::nullopt;
}

std::optional<Failure> JobWork::joinParts()
{
    return EncodeSteps::join(m_plan, &m_run->toolStop);
}

std::optional<Failure> JobWork::sourceChange() const
{
    const SourceStatus status = SourceStatus::of(m_source, &m_run->toolStop);
    if (status.state == SourceStatus::State::storageFailed)
        return status.failure;
    if (status.state == SourceStatus::State::stopped || isUnchanged(status.info, m_identity))
        return std::nullopt;
    return Failure{FailureKind::sourceChanged, QStringLiteral("source changed during encode"),
                   QStringLiteral("%1 was replaced or changed while it was encoded, so nothing made from it is "
                                  "kept. Encode it again once it is complete.")
                       .arg(m_source)};
}

std::optional<Failure> JobWork::narrowedAccess() const
{
    const SourceIdentity source = m_identity.value_or(SourceIdentity{});
    const QString problem = ProxyAccess::limit(m_plan.finishedPath, source.mode, source.group);
    if (problem.isEmpty())
        return std::nullopt;
    return Failure{FailureKind::cannotWrite, QStringLiteral("encode error"), problem};
}

std::optional<Failure> JobWork::proxyShortfall() const
{
    const VideoFrames::Summary proxy =
        isFinishedByItsStep() ? m_finishedPicture
                              : VideoFrames::summary(m_plan.finishedPath, &m_run->toolStop, m_plan.workFolder);
    const double declared = ProxyLength::declaredSeconds(m_meta);
    if (const std::optional<double> missing = ProxyLength::missingSeconds(proxy.seconds, declared))
        return Failure{FailureKind::proxyIncomplete, shortReason(*missing), shortDetail(*missing, declared)};
    // Every frame the source shows is one frame of the proxy; a seek that
    // missed its frame shows up here rather than as a done job.
    const qint64 proxyFrames = proxy.count;
    if (m_meta.frameCount > 0 && proxyFrames != m_meta.frameCount)
        return Failure{
            FailureKind::proxyIncomplete,
            QStringLiteral("proxy has %1 of the source's %2 frames").arg(proxyFrames).arg(m_meta.frameCount),
            lostFramesDetail(proxyFrames, m_meta.frameCount)};
    return std::nullopt;
}

Failure JobWork::keptAside(const Failure& shortfall)
{
    const QString notKept = FailedProxy::keep(m_out, m_plan.finishedPath, m_source, m_run->target.isShared(),
                                              &m_run->toolStop);
    return Failure{shortfall.kind, shortfall.reason, keptDetail(shortfall.detail, m_out.failedOutput, notKept)};
}

QByteArray JobWork::doneLine() const
{
    return ManifestLog::dataLine(QFileInfo(m_source).fileName(), m_out.proxyName(), m_meta, ManifestLog::Outcome::done,
                                 QDateTime::currentDateTimeUtc())
        .toUtf8();
}

std::optional<Failure> JobWork::keepPendingLine(const QByteArray& line)
{
    const QString notKept = m_claim.setPendingLine(line);
    if (notKept.isEmpty())
        return std::nullopt;
    return Failure{FailureKind::cannotWrite, QStringLiteral("encode error"), notKept};
}

std::optional<Failure> JobWork::place()
{
    std::optional<Failure> notPlaced = EncodeSteps::putInPlace(m_plan, m_finalPath, m_replacesProxy);
    if (notPlaced)
        m_claim.clearPending();
    return notPlaced;
}

void JobWork::putBack()
{
    m_reporting.reset();
    JobEnd end = JobEnd::putBack();
    // Nobody waits after a stop for a storage that stopped answering: what
    // the job made there stays, a leftover for the claim's next holder.
    if (!OutputStorage::answersSoon(m_work.shownPath())) {
        m_work.leave();
        m_claim.abandon();
        m_run->conclude(m_id, end);
        return;
    }
    if (!m_isGone)
        end = withKeptParts(end);
    // Nothing partial stays; the final name was never written.
    m_work.remove();
    m_run->conclude(m_id, end);
}

JobEnd JobWork::withKeptParts(JobEnd end) const
{
    QList<qsizetype> finished;
    qsizetype chunks = 0;
    {
        std::lock_guard lock(m_mutex);
        for (qsizetype index = 0; index < m_plan.steps.size(); ++index) {
            if (m_plan.steps[index].kind != EncodeStep::Kind::videoChunk)
                continue;
            ++chunks;
            if (m_stepFinished[index])
                finished.append(index);
        }
    }
    end.keptParts = KeptParts::keep(m_out, m_keptBinding, m_plan, finished);
    if (end.keptParts == 0)
        return end;
    end.keptFor = m_out.finalOutput;
    end.notes.append(QStringLiteral("Stopped with %1 of its %2 parts finished: they are kept, and the next run "
                                    "encodes only the rest.")
                         .arg(end.keptParts)
                         .arg(chunks));
    return end;
}
