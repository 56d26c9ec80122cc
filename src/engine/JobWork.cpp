#include "engine/JobWork.h"

#include "engine/JobOutputs.h"
#include "engine/JobRunContext.h"
#include "engine/MarkFailed.h"
#include "engine/PresetFormat.h"
#include "engine/RecentFailure.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/ProxyLength.h"
#include "media/SourceKind.h"
#include "media/TimecodeMath.h"
#include "media/TimecodeRate.h"
#include "media/VideoFrames.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <variant>

namespace {

// Progress reports of one job reach the window at most this often.
constexpr qint64 reportIntervalMilliseconds = 250;
const QString noTimecode = QStringLiteral("00:00:00:00");

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1);
}

QString shortReason(double missingSeconds)
{
    return QStringLiteral("proxy is %1 s short of the source").arg(secondsText(missingSeconds));
}

QString shortDetail(const QString& proxyPath, double missingSeconds, double declaredSeconds)
{
    return QStringLiteral("The source declares %1 s, but only %2 s of it could be read: %3 s are missing, most "
                          "likely because the file is truncated. %4 is kept with what could be read; a later run "
                          "counts it as done, so remove it to encode a complete copy of the source.")
        .arg(secondsText(declaredSeconds), secondsText(declaredSeconds - missingSeconds), secondsText(missingSeconds),
             proxyPath);
}

QString unloggedDetail(const QString& proxyPath, const QString& reason)
{
    return QStringLiteral("%1 is complete and in place, but its line could not be added to the log (%2). The line is "
                          "kept, and the next run that meets this source and can write the log adds it.")
        .arg(proxyPath, reason);
}

QString lostFramesDetail(const QString& proxyPath, qint64 proxyFrames, qint64 sourceFrames)
{
    return QStringLiteral("The source shows %1 frames, but the proxy holds %2: frames were lost or repeated on the "
                          "way. %3 is kept with what it holds; a later run counts it as done, so remove it to "
                          "encode again.")
        .arg(sourceFrames)
        .arg(proxyFrames)
        .arg(proxyPath);
}

// Every failure of a job reaches its status this way; false when the engine is going away.
bool failJob(const JobRunContext& run, const QUuid& id, const Failure& failure)
{
    return run.changeJob(id, [&failure](ProxyJob& job) { markFailed(job, failure); });
}

// False when the job is gone, or the engine is going away.
bool showReading(const JobRunContext& run, const QUuid& id)
{
    return run.changeJob(id, [](ProxyJob& job) {
        job.status = JobStatus::probing();
        job.etaSeconds.reset();
        job.waitsForClaim = false;
    });
}

void putBackInQueue(const JobRunContext& run, const QUuid& id)
{
    if (run.quit.stopRequested())
        return;
    run.changeJob(id, [](ProxyJob& job) {
        job.status = JobStatus::queued();
        job.progress = 0.0;
        job.etaSeconds.reset();
    });
}

// A timecode no clock can show would be burned in as another time than the
// log says; such a source counts as having none. The note says so.
std::optional<QString> keepTimecodeInRange(ProbedMetadata& meta)
{
    if (TimecodeMath::isInRange(meta.tc, TimecodeRate::of(meta).rounded()))
        return std::nullopt;
    const QString note = QStringLiteral("The source's timecode %1 is not a time of day at its frame rate, so it is "
                                        "treated as having none: %2.")
                             .arg(meta.tc, noTimecode);
    meta.tc = noTimecode;
    return note;
}

} // namespace

JobWork::~JobWork() = default;

JobWork::Preparation JobWork::prepare(const ProxyJob& job, JobRunContext& run, Reading reading)
{
    const QUuid id = job.id;
    const QString source = job.sourcePath;
    JobOutputs outputs = JobOutputs::takeFor(source, run.target, &run.toolStop);
    if (run.toolStop.stopRequested())
        return {Prepared::over, nullptr};
    const OutputLocations out = outputs.out;
    switch (outputs.state) {
    case JobOutputs::State::busy:
        run.changeJob(id, [](ProxyJob& job) { job.waitsForClaim = true; });
        return {Prepared::claimHeld, nullptr};
    case JobOutputs::State::alreadyDone:
        run.changeJob(id, [&out](ProxyJob& job) {
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            job.etaSeconds.reset();
            job.waitsForClaim = false;
            job.proxyPath = out.finalOutput;
        });
        return {Prepared::over, nullptr};
    case JobOutputs::State::failed:
        // Nothing was read and nothing written: like a skip, no log line.
        failJob(run, id, outputs.failure);
        return {Prepared::over, nullptr};
    case JobOutputs::State::ready:
        break;
    }

    // Failed by another process while this run went on: its line stands for this job too.
    if (!run.failedHere(source)) {
        const QString sourceName = job.sourceName();
        if (const std::optional<Failure> failure = RecentFailure::find(out, sourceName, run.startedAt)) {
            failJob(run, id, *failure);
            return {Prepared::over, nullptr};
        }
    }

    // Not even probed: a FIFO would block ffprobe, a device would feed it for ever.
    if (const std::optional<QString> kind = SourceKind::notARegularFile(source)) {
        const QString detail = QStringLiteral("%1 is %2, not a regular file: only files are encoded.")
                                   .arg(source, *kind);
        if (failJob(run, id, {QStringLiteral("not a regular file"), detail}))
            run.logFailure(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return {Prepared::over, nullptr};
    }

    const bool readingShown = reading == Reading::shown;
    if (readingShown && !showReading(run, id))
        return {Prepared::over, nullptr};

    const std::optional<SourceIdentity> identity = SourceIdentity::of(source);

    const MetadataProbe::Result probeResult = MetadataProbe::probe(source, &run.toolStop);
    if (run.toolStop.stopRequested()) {
        putBackInQueue(run, id);
        return {Prepared::over, nullptr};
    }
    if (const Failure* failure = std::get_if<Failure>(&probeResult)) {
        // A source that cannot be read was being read, ahead or not.
        if (!readingShown && !showReading(run, id))
            return {Prepared::over, nullptr};
        if (failJob(run, id, *failure))
            run.logFailure(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return {Prepared::over, nullptr};
    }

    ProbedMetadata probed = std::get<ProbedMetadata>(probeResult);
    const std::optional<QString> timecodeNote = keepTimecodeInRange(probed);

    WorkFolder work = WorkFolder::make(out.outDir, out.workArea, out.workPrefix);
    if (!work.isOpen()) {
        const QString reason =
            QStringLiteral("cannot write to %1: %2").arg(out.workArea, work.problem());
        failJob(run, id, {reason, reason});
        return {Prepared::over, nullptr};
    }

    std::unique_ptr<JobWork> prepared(new JobWork);
    prepared->m_run = &run;
    prepared->m_id = id;
    prepared->m_source = source;
    prepared->m_out = out;
    prepared->m_finalPath = out.finalOutput;
    prepared->m_claim = std::move(outputs.claim);
    prepared->m_identity = identity;
    prepared->m_meta = probed;
    prepared->m_readingShown = readingShown;
    prepared->m_timecodeNote = timecodeNote;
    const EncodeRequest request{source, probed, proxyFormatFor(run.preset), job.burnInEnabled,
                                proxyOriginFor(source, run.target.isShared())};
    // ffmpeg is handed paths inside the private work folder only.
    const PlanPaths paths{prepared->m_finalPath, work.pathFor(QStringLiteral("proxy.mp4")), work.path()};
    prepared->m_plan = EncodePlanning::plan(request, paths, run.chunkSeconds, FFmpegLocator::overlayFontPath());
    prepared->m_framesDone.fill(0, prepared->m_plan.steps.size());
    prepared->m_work = std::move(work);
    return {Prepared::encode, std::move(prepared)};
}

bool JobWork::begin()
{
    if (!m_readingShown && !showReading(*m_run, m_id))
        return false;
    return m_run->changeJob(m_id, [this](ProxyJob& job) {
        job.status = JobStatus::encoding();
        job.etaSeconds.reset();
        if (m_timecodeNote)
            job.errorDetail = m_timecodeNote;
    });
}

std::unique_ptr<JobWork> JobWork::outsideRun(EncodePlan plan, const QString& finalPath)
{
    std::unique_ptr<JobWork> work(new JobWork);
    work->m_finalPath = finalPath;
    work->m_framesDone.fill(0, plan.steps.size());
    work->m_plan = std::move(plan);
    return work;
}

bool JobWork::runStep(qsizetype index, const std::function<void(qint64 frames)>& onFrames)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_sinceFirstStep.isValid())
            m_sinceFirstStep.start();
    }
    // A plan of one step writes the finished file itself: what its check
    // reads of it is what the finish checks.
    VideoFrames::Summary* const finished = isFinishedByItsStep() ? &m_finishedPicture : nullptr;
    const std::optional<Failure> failed = EncodeSteps::run(m_plan.steps[index], onFrames, &m_stop, finished);
    const bool runStopped = m_run && m_run->toolStop.stopRequested();
    std::lock_guard lock(m_mutex);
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

void JobWork::reportFrames(qsizetype index, qint64 frames)
{
    std::lock_guard lock(m_mutex);
    const EncodeStep& step = m_plan.steps[index];
    m_framesDone[index] = std::min(frames, step.frameCount);
    if (m_plan.totalFrames <= 0)
        return;
    if (m_sinceReport.isValid() && m_sinceReport.elapsed() < reportIntervalMilliseconds)
        return;
    m_sinceReport.start();

    qint64 done = 0;
    for (const qint64 stepFrames : m_framesDone)
        done += stepFrames;
    const double progress = std::min(1.0, static_cast<double>(done) / static_cast<double>(m_plan.totalFrames));
    std::optional<double> eta;
    const double seconds = static_cast<double>(m_sinceFirstStep.elapsed()) / 1000.0;
    if (done > 0 && seconds > 0.0)
        eta = static_cast<double>(std::max<qint64>(m_plan.totalFrames - done, 0)) * seconds / static_cast<double>(done);
    m_run->reportProgress(m_id, progress, eta);
}

std::optional<Failure> JobWork::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool JobWork::finish()
{
    std::optional<Failure> encodeFailure = failure();
    if (!encodeFailure)
        encodeFailure = joinParts();
    // Stopped before the move: the stop discards what was made.
    if (m_run->toolStop.stopRequested())
        return false;
    // A step that failed may have failed on a new file (a chunk that starts
    // past its end), so a changed source is the reason either way.
    std::optional<Failure> failed = sourceChange();
    if (!failed)
        failed = encodeFailure;
    // A short proxy, or one that lost frames, is still put in place, for
    // what it holds, but the job fails.
    std::optional<Failure> shortfall;
    QByteArray line;
    if (!failed) {
        shortfall = proxyShortfall();
        line = manifestLine(shortfall ? ManifestLog::Outcome::encodeFailed : ManifestLog::Outcome::done);
        failed = keepPendingLine(line);
        if (!failed)
            failed = place();
    }
    // What is left of the work goes now, whatever the outcome.
    m_work.remove();
    if (!failed) {
        logPlaced(line, shortfall);
        return true;
    }
    logFailed(*failed);
    return true;
}

bool JobWork::finishOutsideRun()
{
    if (failure())
        return false;
    std::optional<Failure> failed = joinParts();
    if (!failed)
        failed = place();
    std::lock_guard lock(m_mutex);
    m_failure = failed;
    return !failed;
}

std::optional<Failure> JobWork::joinParts()
{
    return EncodeSteps::join(m_plan, m_run ? &m_run->toolStop : nullptr);
}

std::optional<Failure> JobWork::sourceChange() const
{
    if (SourceIdentity::of(m_source) == m_identity)
        return std::nullopt;
    return Failure{QStringLiteral("source changed during encode"),
                   QStringLiteral("%1 was replaced or changed while it was encoded, so nothing made from it is "
                                  "kept. Encode it again once it is complete.")
                       .arg(m_source)};
}

std::optional<Failure> JobWork::proxyShortfall() const
{
    const StopToken* stop = &m_run->toolStop;
    const VideoFrames::Summary proxy =
        isFinishedByItsStep() ? m_finishedPicture : VideoFrames::summary(m_plan.finishedPath, stop);
    const double declared = ProxyLength::declaredSeconds(m_meta);
    if (const std::optional<double> missing = ProxyLength::missingSeconds(proxy.seconds, declared))
        return Failure{shortReason(*missing), shortDetail(m_finalPath, *missing, declared)};
    // Every frame the source shows is one frame of the proxy; a seek that
    // missed its frame shows up here rather than as a done job.
    const qint64 proxyFrames = proxy.count;
    if (m_meta.frameCount > 0 && proxyFrames != m_meta.frameCount && !stop->stopRequested())
        return Failure{
            QStringLiteral("proxy has %1 of the source's %2 frames").arg(proxyFrames).arg(m_meta.frameCount),
            lostFramesDetail(m_finalPath, proxyFrames, m_meta.frameCount)};
    return std::nullopt;
}

QByteArray JobWork::manifestLine(ManifestLog::Outcome outcome) const
{
    return ManifestLog::dataLine(QFileInfo(m_source).fileName(), m_out.proxyName(), m_meta, outcome,
                                 QDateTime::currentDateTimeUtc())
        .toUtf8();
}

std::optional<Failure> JobWork::keepPendingLine(const QByteArray& line)
{
    const QString notKept = m_claim.setPendingLine(line);
    if (notKept.isEmpty())
        return std::nullopt;
    return Failure{QStringLiteral("encode error"), notKept};
}

std::optional<Failure> JobWork::place()
{
    std::optional<Failure> notPlaced = EncodeSteps::putInPlace(m_plan, m_finalPath);
    if (notPlaced)
        m_claim.clearPending();
    return notPlaced;
}

void JobWork::logPlaced(const QByteArray& line, const std::optional<Failure>& shortfall)
{
    // Even when the engine is going away: the proxy is in place, so its line belongs in the log.
    QString notLogged;
    if (m_run->appendLine(m_out, line, &notLogged))
        m_claim.clearPending();
    else
        notLogged = QStringLiteral("manifest.csv could not be written: %1").arg(notLogged);
    std::optional<Failure> failure = shortfall;
    if (!failure && !notLogged.isEmpty())
        failure = Failure{notLogged, unloggedDetail(m_finalPath, notLogged)};
    const QString proxy = m_out.finalOutput;
    m_run->changeJob(m_id, [&failure, &proxy](ProxyJob& job) {
        if (failure)
            markFailed(job, *failure);
        else
            job.status = JobStatus::done();
        job.proxyPath = proxy;
        job.progress = 1.0;
        job.etaSeconds.reset();
    });
}

void JobWork::logFailed(const Failure& failure)
{
    if (failJob(*m_run, m_id, failure))
        m_run->logFailure(m_out, m_source, m_meta, ManifestLog::Outcome::encodeFailed);
}

void JobWork::putBack()
{
    // Nothing partial stays; the final name was never written.
    m_work.remove();
    putBackInQueue(*m_run, m_id);
}
