#include "engine/QueueRun.h"

#include "engine/BurnInEngine.h"
#include "engine/JobOutputs.h"
#include "engine/MainThreadCall.h"
#include "engine/PresetFormat.h"
#include "engine/WorkClaim.h"
#include "media/EncodeSteps.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/ProcessRunner.h"
#include "media/ProxyLength.h"
#include "media/SourceIdentity.h"
#include "media/SourceKind.h"
#include "media/StderrTail.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Progress reports of one job reach the window at most this often.
constexpr qint64 reportIntervalMilliseconds = 250;
// How often jobs that wait for their claim try again, when nothing else wakes the run.
constexpr std::chrono::milliseconds claimRetryInterval(500);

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

} // namespace

struct QueueRun::ActiveJob {
    QUuid id;
    QUrl source;
    OutputLocations out;
    WorkClaim claim;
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
                   double chunkSeconds)
    : m_engine(engine)
    , m_snapshot(snapshot.cbegin(), snapshot.cend())
    , m_preset(preset)
    , m_maxEncodes(std::max(1, maxEncodes))
    , m_chunkSeconds(chunkSeconds)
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
    const QString line = ManifestLog::dataLine(QFileInfo(source.toLocalFile()).fileName(), out.proxyName(), meta,
                                               outcome, QDateTime::currentDateTimeUtc());
    ManifestLog::append(out.outDir.toLocalFile(), line.toUtf8(), &m_toolStop);
}

bool QueueRun::prepare(const ProxyJob& job)
{
    // From here on the copy's source and burn-in flag hold, whatever the user toggles.
    const QUuid id = job.id;
    const QUrl source = job.sourceURL;
    JobOutputs outputs = JobOutputs::takeFor(source, &m_toolStop);
    if (m_toolStop.stopRequested())
        return true;
    const OutputLocations out = outputs.out;
    switch (outputs.state) {
    case JobOutputs::State::busy:
        return false;
    case JobOutputs::State::alreadyDone:
        changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            job.etaSeconds.reset();
        });
        return true;
    case JobOutputs::State::failed:
        // Nothing was read and nothing written: like a skip, no log line.
        changeJob(id, [&outputs](ProxyJob& job) {
            job.status = JobStatus::failed(outputs.reason);
            job.etaSeconds.reset();
            job.errorDetail = outputs.detail;
        });
        return true;
    case JobOutputs::State::ready:
        break;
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

    if (!changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::encoding();
            job.etaSeconds.reset();
        }))
        return true;

    auto active = std::make_unique<ActiveJob>();
    active->id = id;
    active->source = source;
    active->out = out;
    active->claim = std::move(outputs.claim);
    active->identity = identity;
    active->meta = *meta;
    const EncodeRequest request{source.toLocalFile(), *meta, proxyFormatFor(m_preset), job.burnInEnabled};
    const PlanPaths paths{out.finalOutput.toLocalFile(), out.tmpOutput.toLocalFile(), out.chunkFolder.toLocalFile()};
    active->plan = EncodePlanning::plan(request, paths, m_chunkSeconds, FFmpegLocator::overlayFontPath());
    active->framesDone.fill(0, active->plan.steps.size());
    EncodeSteps::prepare(active->plan);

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
        EncodeSteps::discard(job.plan);
        succeeded = false;
    }
    // A short proxy is still put in place, for what it holds, but the job fails.
    const std::optional<double> missing =
        succeeded ? ProxyLength::missingSeconds(job.plan.finishedPath, job.meta.duration, &m_toolStop) : std::nullopt;
    QByteArray line;
    if (succeeded) {
        const auto outcome = missing ? ManifestLog::Outcome::encodeFailed : ManifestLog::Outcome::done;
        line = ManifestLog::dataLine(QFileInfo(job.source.toLocalFile()).fileName(), job.out.proxyName(), job.meta,
                                     outcome, QDateTime::currentDateTimeUtc())
                   .toUtf8();
        // The line waits in the claim until it is in the log: a quit between
        // the move and the log leaves it there for the next run to finish.
        const QString notKept = job.claim.setPendingLine(line);
        if (!notKept.isEmpty()) {
            tail.append(notKept);
            EncodeSteps::discard(job.plan);
            succeeded = false;
        } else if (!EncodeSteps::putInPlace(job.plan, job.out.finalOutput.toLocalFile(), tail)) {
            job.claim.clearPending();
            succeeded = false;
        }
    }
    // Every report posted before this point reaches the job first, so none
    // overwrites its final state.
    if (succeeded) {
        changeJob(job.id, [&missing, &job](ProxyJob& proxyJob) {
            proxyJob.status = missing ? JobStatus::failed(shortReason(*missing)) : JobStatus::done();
            proxyJob.progress = 1.0;
            proxyJob.etaSeconds.reset();
            if (missing)
                proxyJob.errorDetail = shortDetail(job.out.finalOutput.toLocalFile(), *missing, job.meta.duration);
        });
        // Even when the engine is going away: the proxy is in place, so its line belongs in the log.
        if (ManifestLog::append(job.out.outDir.toLocalFile(), line, &m_toolStop))
            job.claim.clearPending();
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
        EncodeSteps::discard(job->plan);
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
