#include "engine/QueueRun.h"

#include "engine/BurnInEngine.h"
#include "engine/MainThreadCall.h"
#include "engine/ManifestLog.h"
#include "engine/PresetFormat.h"
#include "media/EncodeSteps.h"
#include "media/ProcessRunner.h"
#include "media/MetadataProbe.h"
#include "media/StderrTail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace {

// Progress reports of one job reach the window at most this often.
constexpr qint64 reportIntervalMilliseconds = 250;

bool takesAnEncodesPlace(const EncodeStep& step)
{
    return step.kind != EncodeStep::Kind::audio;
}

} // namespace

struct QueueRun::ActiveJob {
    QUuid id;
    QUrl source;
    OutputLocations out;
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
    bool queueExhausted = false;
    while (!m_toolStop.stopRequested()) {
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
        if (queueExhausted && m_running == 0 && m_ended.isEmpty())
            break;
        m_stepEnded.wait(lock, [this] { return !m_ended.isEmpty() || m_toolStop.stopRequested(); });
        while (!m_ended.isEmpty()) {
            const StepEnd end = m_ended.takeFirst();
            lock.unlock();
            handle(end);
            lock.lock();
        }
        // A job may have become waiting meanwhile; look again.
        queueExhausted = false;
    }
    lock.unlock();
    if (m_toolStop.stopRequested())
        endAfterStop();
}

std::optional<ProxyJob> QueueRun::takeNextJob()
{
    // Two jobs never write the same proxy at once: one whose proxy is being
    // made waits until that job is over.
    QSet<QString> busyOutputs;
    {
        std::lock_guard lock(m_mutex);
        for (const std::unique_ptr<ActiveJob>& job : m_active)
            busyOutputs.insert(job->out.finalOutput.toLocalFile());
    }
    std::optional<ProxyJob> next;
    const bool reached = onMainThread([&] {
        for (const ProxyJob& job : m_engine->jobs()) {
            const bool wanted = job.isSelected || m_snapshot.contains(job.id);
            if (!job.status.isWaiting() || !wanted || m_taken.contains(job.id))
                continue;
            if (!busyOutputs.contains(OutputLocations::forSource(job.sourceURL).finalOutput.toLocalFile())) {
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
    const std::optional<ProxyJob> job = takeNextJob();
    if (!job)
        return false;
    prepare(*job);
    return true;
}

void QueueRun::prepare(const ProxyJob& job)
{
    // From here on the copy's source and burn-in flag hold, whatever the user toggles.
    const QUuid id = job.id;
    const QUrl source = job.sourceURL;
    const OutputLocations out = OutputLocations::forSource(source);
    // A folder that cannot be made shows up as a failed encode, in the encoder's own words.
    QDir().mkpath(out.outDir.toLocalFile());

    if (QFileInfo::exists(out.finalOutput.toLocalFile())) {
        changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            job.etaSeconds.reset();
        });
        return;
    }

    // A leftover of an interrupted run; usually there is none.
    QFile::remove(out.tmpOutput.toLocalFile());
    if (!changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::probing();
            job.etaSeconds.reset();
        }))
        return;

    const std::optional<ProbedMetadata> meta = MetadataProbe::probe(source.toLocalFile(), &m_toolStop);
    if (m_toolStop.stopRequested()) {
        putBackInQueue(id);
        return;
    }
    if (!meta) {
        const QString detail = MetadataProbe::failureDetail(source.toLocalFile(), &m_toolStop);
        if (m_toolStop.stopRequested()) {
            putBackInQueue(id);
            return;
        }
        if (changeJob(id, [&detail](ProxyJob& job) {
                job.status = JobStatus::failed(QStringLiteral("could not read metadata"));
                job.etaSeconds.reset();
                job.errorDetail = detail;
            }))
            ManifestLog::append(out.outDir, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return;
    }

    if (!changeJob(id, [](ProxyJob& job) {
            job.status = JobStatus::encoding();
            job.etaSeconds.reset();
        }))
        return;

    auto active = std::make_unique<ActiveJob>();
    active->id = id;
    active->source = source;
    active->out = out;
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
    const bool succeeded = !job.failure && EncodeSteps::finish(job.plan, job.out.finalOutput.toLocalFile(), tail, &m_toolStop);
    if (m_toolStop.stopRequested())
        return;
    // Every report posted before this point reaches the job first, so none
    // overwrites its final state.
    if (succeeded) {
        if (changeJob(job.id, [](ProxyJob& proxyJob) {
                proxyJob.status = JobStatus::done();
                proxyJob.progress = 1.0;
                proxyJob.etaSeconds.reset();
            }))
            ManifestLog::append(job.out.outDir, job.source, job.meta, ManifestLog::Outcome::done);
    } else {
        const QString detail = job.failure.value_or(tail.text());
        if (changeJob(job.id, [&detail](ProxyJob& proxyJob) {
                proxyJob.status = JobStatus::failed(QStringLiteral("encode error"));
                proxyJob.etaSeconds.reset();
                proxyJob.errorDetail = detail;
            }))
            ManifestLog::append(job.out.outDir, job.source, job.meta, ManifestLog::Outcome::encodeFailed);
    }

    std::lock_guard lock(m_mutex);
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
