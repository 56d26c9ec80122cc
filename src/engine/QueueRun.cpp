#include "engine/QueueRun.h"

#include "engine/BurnInEngine.h"
#include "engine/JobOutputs.h"
#include "engine/MainThreadCall.h"
#include "engine/PresetFormat.h"
#include "engine/RecentFailure.h"
#include "engine/WorkClaim.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/ProcessRunner.h"
#include "media/ProxyLength.h"
#include "media/SourceIdentity.h"
#include "media/SourceKind.h"
#include "media/StderrTail.h"
#include "media/TimecodeMath.h"
#include "platform/WorkFolder.h"
#include "media/VideoFrames.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Progress reports of one job reach the window at most this often.
constexpr qint64 reportIntervalMilliseconds = 250;
const QString noTimecode = QStringLiteral("00:00:00:00");
// How often jobs that wait for their claim try again, when nothing else wakes the run.
constexpr std::chrono::milliseconds claimRetryInterval(500);

// Audio steps do not count towards m_maxEncodes: with a limit of 2, an audio step queued between
// two others can run beside both.
bool takesAnEncodesPlace(const EncodeStep& step)
{
    return step.kind != EncodeStep::Kind::audio;
}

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

// What a finished proxy lacks, as its job's failure.
struct Shortfall {
    QString reason;
    QString detail;
};

QString lostFramesDetail(const QString& proxyPath, qint64 proxyFrames, qint64 sourceFrames)
{
    return QStringLiteral("The source shows %1 frames, but the proxy holds %2: frames were lost or repeated on the "
                          "way. %3 is kept with what it holds; a later run counts it as done, so remove it to "
                          "encode again.")
        .arg(sourceFrames)
        .arg(proxyFrames)
        .arg(proxyPath);
}

// What the finished file lacks of its source: length, or frames.
std::optional<Shortfall> shortfallOf(const QString& finishedPath, const QString& proxyPath, const ProbedMetadata& meta,
                                     const StopToken* stop)
{
    const double declared = ProxyLength::declaredSeconds(meta);
    if (const std::optional<double> missing = ProxyLength::missingSeconds(finishedPath, declared, stop))
        return Shortfall{shortReason(*missing), shortDetail(proxyPath, *missing, declared)};
    // Every frame the source shows is one frame of the proxy; a seek that
    // missed its frame shows up here rather than as a done job.
    const qint64 proxyFrames = VideoFrames::count(finishedPath, stop);
    if (meta.frameCount > 0 && proxyFrames != meta.frameCount && !stop->stopRequested())
        return Shortfall{
            QStringLiteral("proxy has %1 of the source's %2 frames").arg(proxyFrames).arg(meta.frameCount),
            lostFramesDetail(proxyPath, proxyFrames, meta.frameCount)};
    return std::nullopt;
}

} // namespace

struct QueueRun::ActiveJob {
    QUuid id;
    QUrl source;
    OutputLocations out;
    WorkClaim claim;
    // Every file of the job but the proxy; removed with the job.
    WorkFolder work;
    // The source as it was before it was probed.
    std::optional<SourceIdentity> identity;
    ProbedMetadata meta;
    EncodePlan plan;
    // Ends this job's tools, when a step fails or the run stops.
    StopToken stop;
    qsizetype nextStep = 0;
    int running = 0;
    QList<qint64> framesDone;
    std::optional<QString> failure;
    QElapsedTimer sinceFirstStep;
    QElapsedTimer sinceReport;
    std::vector<std::thread> threads;

    bool hasStepToLaunch() const { return !failure && nextStep < plan.steps.size(); }
    bool isOver() const { return running == 0 && !hasStepToLaunch(); }
};

QueueRun::QueueRun(BurnInEngine* engine, const QList<QUuid>& snapshot, QualityPreset preset, int maxEncodes,
                   double chunkSeconds, const OutputTarget& target)
    : m_engine(engine)
    , m_snapshot(snapshot.cbegin(), snapshot.cend())
    , m_preset(preset)
    , m_maxEncodes(std::max(1, maxEncodes))
    , m_chunkSeconds(chunkSeconds)
    , m_target(target)
    , m_startedAt(QDateTime::currentDateTimeUtc())
{
}

QueueRun::~QueueRun() = default;

void QueueRun::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_toolStop.requestStop();
    for (const std::unique_ptr<ActiveJob>& job : m_active)
        job->stop.requestStop();
    m_stepEnded.notify_all();
}

void QueueRun::requestQuit()
{
    m_quit.requestStop();
    requestStop();
}

bool QueueRun::onMainThread(const std::function<void()>& step)
{
    return runOnThreadOfAndWait(m_engine, m_quit, step);
}

bool QueueRun::changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change)
{
    return onMainThread([&] { m_engine->changeJob(id, change); });
}

void QueueRun::execute()
{
    std::unique_lock lock(m_mutex);
    while (!m_toolStop.stopRequested()) {
        bool queueExhausted = false;
        while (m_encodesRunning < m_maxEncodes && !m_toolStop.stopRequested()) {
            if (ActiveJob* job = jobWithStepToLaunch()) {
                launchStep(*job);
                continue;
            }
            lock.unlock();
            queueExhausted = !prepareNextJob();
            lock.lock();
            if (queueExhausted)
                break;
        }
        const bool jobsWaitForClaims = !m_passedOver.isEmpty();
        if (queueExhausted && !jobsWaitForClaims && m_running == 0 && m_ended.isEmpty())
            break;
        const auto woken = [this] { return !m_ended.isEmpty() || m_toolStop.stopRequested(); };
        if (jobsWaitForClaims)
            m_stepEnded.wait_for(lock, claimRetryInterval, woken);
        else
            m_stepEnded.wait(lock, woken);
        while (!m_ended.isEmpty()) {
            const StepEnd end = m_ended.takeFirst();
            lock.unlock();
            handle(end);
            lock.lock();
        }
        // Jobs may have become waiting meanwhile, and claims may have been given up; look again.
        m_passedOver.clear();
    }
    lock.unlock();
    if (m_toolStop.stopRequested())
        endAfterStop();
}

std::optional<ProxyJob> QueueRun::takeNextJob()
{
    std::optional<ProxyJob> next;
    const bool reached = onMainThread([&] {
        for (const ProxyJob& job : m_engine->jobs()) {
            const bool wanted = job.isSelected || m_snapshot.contains(job.id);
            if (job.status.isWaiting() && wanted && !m_taken.contains(job.id) && !m_passedOver.contains(job.id)) {
                m_taken.insert(job.id);
                next = job;
                return;
            }
        }
    });
    return reached ? next : std::nullopt;
}

bool QueueRun::prepareNextJob()
{
    // Two jobs never write the same proxy at once: one whose proxy is being
    // made is passed over until that job is over, here or in another program.
    for (;;) {
        const std::optional<ProxyJob> job = takeNextJob();
        if (!job)
            return false;
        if (prepare(*job))
            return true;
        m_taken.remove(job->id);
        m_passedOver.insert(job->id);
    }
}

void QueueRun::logOutcome(const OutputLocations& out, const QUrl& source, const std::optional<ProbedMetadata>& meta,
                          ManifestLog::Outcome outcome)
{
    m_failedHere.insert(source);
    const QString line = ManifestLog::dataLine(QFileInfo(source.toLocalFile()).fileName(), out.proxyName(), meta,
                                               outcome, QDateTime::currentDateTimeUtc());
    ManifestLog::append(out.outDir.toLocalFile(), line.toUtf8(), &m_toolStop);
}

bool QueueRun::prepare(const ProxyJob& job)
{
    // From here on the copy's source and burn-in flag hold, whatever the user toggles.
    const QUuid id = job.id;
    const QUrl source = job.sourceURL;
    JobOutputs outputs = JobOutputs::takeFor(source, m_target, &m_toolStop);
    if (m_toolStop.stopRequested())
        return true;
    const OutputLocations out = outputs.out;
    switch (outputs.state) {
    case JobOutputs::State::busy:
        changeJob(id, [](ProxyJob& job) { job.waitsForClaim = true; });
        return false;
    case JobOutputs::State::alreadyDone:
        changeJob(id, [&out](ProxyJob& job) {
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            job.etaSeconds.reset();
            job.waitsForClaim = false;
            job.proxyURL = out.finalOutput;
        });
        return true;
    case JobOutputs::State::failed:
        // Nothing was read and nothing written: like a skip, no log line.
        changeJob(id, [&outputs](ProxyJob& job) {
            job.waitsForClaim = false;
            job.status = JobStatus::failed(outputs.reason);
            job.etaSeconds.reset();
            job.errorDetail = outputs.detail;
        });
        return true;
    case JobOutputs::State::ready:
        break;
    }

    // Failed by another process while this run went on: its line stands for this job too.
    if (!m_failedHere.contains(source)) {
        const QString sourceName = QFileInfo(source.toLocalFile()).fileName();
        if (const std::optional<RecentFailure::Failure> failure = RecentFailure::find(out, sourceName, m_startedAt)) {
            changeJob(id, [&failure](ProxyJob& job) {
                job.waitsForClaim = false;
                job.status = JobStatus::failed(failure->reason);
                job.etaSeconds.reset();
                job.errorDetail = failure->detail;
            });
            return true;
        }
    }

    // Not even probed: a FIFO would block ffprobe, a device would feed it for ever.
    if (const std::optional<QString> kind = SourceKind::notARegularFile(source.toLocalFile())) {
        const QString detail = QStringLiteral("%1 is %2, not a regular file: only files are encoded.")
                                   .arg(source.toLocalFile(), *kind);
        if (changeJob(id, [&detail](ProxyJob& job) {
                job.status = JobStatus::failed(QStringLiteral("not a regular file"));
                job.etaSeconds.reset();
                job.errorDetail = detail;
            }))
            logOutcome(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return true;
    }

    if (!changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::probing();
            job.etaSeconds.reset();
            job.waitsForClaim = false;
        }))
        return true;

    const std::optional<SourceIdentity> identity = SourceIdentity::of(source.toLocalFile());

    QString stall;
    const std::optional<ProbedMetadata> meta = MetadataProbe::probe(source.toLocalFile(), &m_toolStop, &stall);
    if (m_toolStop.stopRequested()) {
        putBackInQueue(id);
        return true;
    }
    if (!meta) {
        // A probe that made no progress would make none when asked why either.
        const QString detail =
            stall.isEmpty() ? MetadataProbe::failureDetail(source.toLocalFile(), &m_toolStop) : stall;
        if (m_toolStop.stopRequested()) {
            putBackInQueue(id);
            return true;
        }
        if (changeJob(id, [&detail](ProxyJob& job) {
                job.status = JobStatus::failed(QStringLiteral("could not read metadata"));
                job.etaSeconds.reset();
                job.errorDetail = detail;
            }))
            logOutcome(out, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return true;
    }

    ProbedMetadata probed = *meta;
    // A timecode no clock can show would be burned in as another time than
    // the log says; such a source counts as having none.
    std::optional<QString> timecodeNote;
    if (!TimecodeMath::isInRange(probed.tc, TimecodeMath::nominalFPS(probed.rate))) {
        timecodeNote = QStringLiteral("The source's timecode %1 is not a time of day at its frame rate, so it is "
                                      "treated as having none: %2.")
                           .arg(probed.tc, noTimecode);
        probed.tc = noTimecode;
    }
    if (!changeJob(id, [&timecodeNote](ProxyJob& job) {
            job.status = JobStatus::encoding();
            job.etaSeconds.reset();
            if (timecodeNote)
                job.errorDetail = timecodeNote;
        }))
        return true;

    WorkFolder work = WorkFolder::make(out.outDir.toLocalFile(), out.workArea.toLocalFile(), out.workPrefix);
    if (!work.isOpen()) {
        const QString reason =
            QStringLiteral("cannot write to %1: %2").arg(out.workArea.toLocalFile(), work.problem());
        changeJob(id, [&reason](ProxyJob& job) {
            job.status = JobStatus::failed(reason);
            job.etaSeconds.reset();
            job.errorDetail = reason;
        });
        return true;
    }

    auto active = std::make_unique<ActiveJob>();
    active->id = id;
    active->source = source;
    active->out = out;
    active->claim = std::move(outputs.claim);
    active->identity = identity;
    active->meta = probed;
    const EncodeRequest request{source.toLocalFile(), probed, proxyFormatFor(m_preset), job.burnInEnabled,
                                proxyOriginFor(source.toLocalFile(), m_target.isShared())};
    // ffmpeg is handed paths inside the private work folder only.
    const PlanPaths paths{out.finalOutput.toLocalFile(), work.pathFor(QStringLiteral("proxy.mp4")), work.path()};
    active->plan = EncodePlanning::plan(request, paths, m_chunkSeconds, FFmpegLocator::overlayFontPath());
    active->framesDone.fill(0, active->plan.steps.size());
    active->work = std::move(work);

    std::lock_guard lock(m_mutex);
    if (m_toolStop.stopRequested())
        active->stop.requestStop();
    m_active.push_back(std::move(active));
    return true;
}

QueueRun::ActiveJob* QueueRun::jobWithStepToLaunch()
{
    // Queue order: the earliest job that still has a step waiting.
    for (const std::unique_ptr<ActiveJob>& job : m_active) {
        if (job->hasStepToLaunch())
            return job.get();
    }
    return nullptr;
}

void QueueRun::launchStep(ActiveJob& job)
{
    const qsizetype index = job.nextStep++;
    ++job.running;
    ++m_running;
    if (takesAnEncodesPlace(job.plan.steps[index]))
        ++m_encodesRunning;
    if (!job.sinceFirstStep.isValid())
        job.sinceFirstStep.start();
    ActiveJob* const target = &job;
    job.threads.emplace_back([this, target, index] {
        StderrTail tail;
        const bool succeeded = EncodeSteps::run(
            target->plan.steps[index], tail, [this, target, index](qint64 frames) { reportFrames(*target, index, frames); },
            &target->stop);
        std::lock_guard lock(m_mutex);
        m_ended.append({target, index, succeeded, tail.text()});
        m_stepEnded.notify_all();
    });
}

void QueueRun::reportFrames(ActiveJob& job, qsizetype stepIndex, qint64 frames)
{
    std::lock_guard lock(m_mutex);
    const EncodeStep& step = job.plan.steps[stepIndex];
    job.framesDone[stepIndex] = std::min(frames, step.frameCount);
    if (job.plan.totalFrames <= 0)
        return;
    if (job.sinceReport.isValid() && job.sinceReport.elapsed() < reportIntervalMilliseconds)
        return;
    job.sinceReport.start();

    qint64 done = 0;
    for (const qint64 stepFrames : job.framesDone)
        done += stepFrames;
    const double progress = std::min(1.0, static_cast<double>(done) / static_cast<double>(job.plan.totalFrames));
    std::optional<double> eta;
    const double seconds = static_cast<double>(job.sinceFirstStep.elapsed()) / 1000.0;
    if (done > 0 && seconds > 0.0)
        eta = static_cast<double>(std::max<qint64>(job.plan.totalFrames - done, 0)) * seconds / static_cast<double>(done);
    // Posted without waiting: an encoder's reader never stalls on the main thread.
    BurnInEngine* const engine = m_engine;
    const QUuid id = job.id;
    QMetaObject::invokeMethod(
        engine, [engine, id, progress, eta] { engine->reportProgress(id, progress, eta); }, Qt::QueuedConnection);
}

void QueueRun::handle(const StepEnd& end)
{
    ActiveJob& job = *end.job;
    {
        std::lock_guard lock(m_mutex);
        --job.running;
        --m_running;
        if (takesAnEncodesPlace(job.plan.steps[end.stepIndex]))
            --m_encodesRunning;
        if (!end.succeeded && !job.failure && !m_toolStop.stopRequested()) {
            job.failure = end.tail;
            // The other chunks of a failed job are of no use any more.
            job.stop.requestStop();
        }
        if (!job.isOver() || m_toolStop.stopRequested())
            return;
    }
    finishJob(job);
}

void QueueRun::finishJob(ActiveJob& job)
{
    for (std::thread& thread : job.threads)
        thread.join();
    job.threads.clear();

    StderrTail tail;
    bool succeeded = !job.failure && EncodeSteps::join(job.plan, tail, &m_toolStop);
    // Stopped before the move: the stop discards what was made.
    if (m_toolStop.stopRequested())
        return;
    QString reason = QStringLiteral("encode error");
    std::optional<QString> detail = job.failure;
    if (SourceIdentity::of(job.source.toLocalFile()) != job.identity) {
        // Parts of the old file and of the new one would make up the proxy;
        // and a step that failed may have failed on the new one (a chunk
        // that starts past its end), so the change is the reason either way.
        reason = QStringLiteral("source changed during encode");
        detail = QStringLiteral("%1 was replaced or changed while it was encoded, so nothing made from it is kept. "
                                "Encode it again once it is complete.")
                     .arg(job.source.toLocalFile());
        succeeded = false;
    }
    // A short proxy, or one that lost frames, is still put in place, for what
    // it holds, but the job fails.
    std::optional<Shortfall> shortfall;
    if (succeeded)
        shortfall = shortfallOf(job.plan.finishedPath, job.out.finalOutput.toLocalFile(), job.meta, &m_toolStop);
    QByteArray line;
    if (succeeded) {
        const auto outcome = shortfall ? ManifestLog::Outcome::encodeFailed : ManifestLog::Outcome::done;
        line = ManifestLog::dataLine(QFileInfo(job.source.toLocalFile()).fileName(), job.out.proxyName(), job.meta,
                                     outcome, QDateTime::currentDateTimeUtc())
                   .toUtf8();
        // The line waits in the claim until it is in the log: a quit between
        // the move and the log leaves it there for the next run to finish.
        const QString notKept = job.claim.setPendingLine(line);
        if (!notKept.isEmpty()) {
            tail.append(notKept);
            succeeded = false;
        } else if (!EncodeSteps::putInPlace(job.plan, job.out.finalOutput.toLocalFile(), tail)) {
            job.claim.clearPending();
            succeeded = false;
        }
    }
    // What is left of the work goes now, whatever the outcome.
    job.work.remove();
    // Every report posted before this point reaches the job first, so none
    // overwrites its final state.
    if (succeeded) {
        // Even when the engine is going away: the proxy is in place, so its line belongs in the log.
        QString notLogged;
        if (ManifestLog::append(job.out.outDir.toLocalFile(), line, &m_toolStop, &notLogged))
            job.claim.clearPending();
        else
            notLogged = QStringLiteral("manifest.csv could not be written: %1").arg(notLogged);
        changeJob(job.id, [&shortfall, &job, &notLogged](ProxyJob& proxyJob) {
            proxyJob.status = shortfall           ? JobStatus::failed(shortfall->reason)
                : notLogged.isEmpty() ? JobStatus::done()
                                      : JobStatus::failed(notLogged);
            proxyJob.proxyURL = job.out.finalOutput;
            proxyJob.progress = 1.0;
            proxyJob.etaSeconds.reset();
            if (shortfall)
                proxyJob.errorDetail = shortfall->detail;
            else if (!notLogged.isEmpty())
                proxyJob.errorDetail = unloggedDetail(job.out.finalOutput.toLocalFile(), notLogged);
        });
    } else {
        const QString errorDetail = detail.value_or(tail.text());
        if (changeJob(job.id, [&reason, &errorDetail](ProxyJob& proxyJob) {
                proxyJob.status = JobStatus::failed(reason);
                proxyJob.etaSeconds.reset();
                proxyJob.errorDetail = errorDetail;
            }))
            logOutcome(job.out, job.source, job.meta, ManifestLog::Outcome::encodeFailed);
    }

    std::lock_guard lock(m_mutex);
    // The claim goes with the job.
    m_active.remove_if([&job](const std::unique_ptr<ActiveJob>& active) { return active.get() == &job; });
}

void QueueRun::endAfterStop()
{
    std::list<std::unique_ptr<ActiveJob>> active;
    {
        std::lock_guard lock(m_mutex);
        active.swap(m_active);
    }
    for (const std::unique_ptr<ActiveJob>& job : active) {
        for (std::thread& thread : job->threads)
            thread.join();
        // Nothing partial stays; the final name was never written.
        job->work.remove();
        putBackInQueue(job->id);
    }
}

void QueueRun::putBackInQueue(const QUuid& id)
{
    if (m_quit.stopRequested())
        return;
    changeJob(id, [](ProxyJob& job) {
        job.status = JobStatus::queued();
        job.progress = 0.0;
        job.etaSeconds.reset();
    });
}
