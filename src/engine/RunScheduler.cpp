#include "engine/RunScheduler.h"

#include "engine/BurnInEngine.h"
#include "engine/JobWork.h"
#include "engine/MainThreadCall.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// How often jobs that wait for their claim try again, when nothing else wakes the run.
constexpr std::chrono::milliseconds claimRetryInterval(500);

bool takesAnEncodesPlace(const EncodeStep& step)
{
    return step.kind != EncodeStep::Kind::audio;
}

} // namespace

struct RunScheduler::ActiveJob {
    std::unique_ptr<JobWork> work;
    // Shown as encoding: set before its first step is launched.
    bool begun = false;
    qsizetype nextStep = 0;
    int running = 0;
    bool failed = false;
    // Set by the finish: the job is over, nothing to put back after a stop.
    bool over = false;
    std::vector<std::thread> threads;
    std::thread finisher;

    bool hasStepToLaunch() const { return !failed && nextStep < work->plan().steps.size(); }
    bool isOver() const { return running == 0 && !hasStepToLaunch(); }
};

RunScheduler::RunScheduler(BurnInEngine* engine, QualityPreset preset, int maxEncodes, double chunkSeconds,
                           const OutputTarget& target)
    : m_engine(engine)
    , m_maxEncodes(std::max(1, maxEncodes))
    , m_context(engine, preset, chunkSeconds, target)
{
}

RunScheduler::~RunScheduler() = default;

void RunScheduler::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_context.toolStop.requestStop();
    for (const std::unique_ptr<ActiveJob>& job : m_active)
        job->work->stopSteps();
    m_stepEnded.notify_all();
}

void RunScheduler::requestQuit()
{
    m_context.quit.requestStop();
    requestStop();
}

void RunScheduler::execute()
{
    std::unique_lock lock(m_mutex);
    while (!stopRequested()) {
        bool queueExhausted = false;
        while (!stopRequested()) {
            ActiveJob* const job = jobWithStepToLaunch();
            if (job && m_encodesRunning < m_maxEncodes) {
                if (!job->begun) {
                    begin(*job, lock);
                    continue;
                }
                launchStep(*job);
                continue;
            }
            // One step ready is enough to wait with. Otherwise the next job
            // is read now, while the encodes run, so that a free encode
            // never waits for a probe.
            if (job || queueExhausted)
                break;
            const JobWork::Reading reading = m_encodesRunning == 0 ? JobWork::Reading::shown : JobWork::Reading::quiet;
            lock.unlock();
            queueExhausted = !prepareNextJob(reading);
            lock.lock();
        }
        const bool jobsWaitForClaims = !m_passedOver.isEmpty();
        if (queueExhausted && !jobsWaitForClaims && m_running == 0 && m_finishing == 0 && m_ended.isEmpty())
            break;
        const auto woken = [this] { return !m_ended.isEmpty() || !m_finished.isEmpty() || stopRequested(); };
        if (jobsWaitForClaims)
            m_stepEnded.wait_for(lock, claimRetryInterval, woken);
        else
            m_stepEnded.wait(lock, woken);
        while (!m_ended.isEmpty() || !m_finished.isEmpty()) {
            if (!m_finished.isEmpty()) {
                collectFinished(m_finished.takeFirst());
                continue;
            }
            const StepEnd end = m_ended.takeFirst();
            handle(end);
        }
        // Jobs may have become waiting meanwhile, and claims may have been given up; look again.
        m_passedOver.clear();
    }
    lock.unlock();
    if (stopRequested())
        endAfterStop();
    m_context.removeFoldersLeftEmpty();
}

std::optional<ProxyJob> RunScheduler::takeNextJob()
{
    std::optional<ProxyJob> next;
    const bool reached = runOnThreadOfAndWait(m_engine, m_context.quit, [&] {
        for (const ProxyJob& job : m_engine->jobs()) {
            const bool wanted = job.status.isWaiting() && m_engine->isInRun(job.id);
            if (wanted && !m_taken.contains(job.id) && !m_passedOver.contains(job.id)) {
                m_taken.insert(job.id);
                next = job;
                return;
            }
        }
    });
    return reached ? next : std::nullopt;
}

bool RunScheduler::prepareNextJob(JobWork::Reading reading)
{
    // Two jobs never write the same proxy at once: one whose proxy is being
    // made is passed over until that job is over, here or in another program.
    for (;;) {
        const std::optional<ProxyJob> job = takeNextJob();
        if (!job)
            return false;
        JobWork::Preparation prepared = JobWork::prepare(*job, m_context, reading);
        switch (prepared.state) {
        case JobWork::Prepared::claimHeld:
            m_taken.remove(job->id);
            m_passedOver.insert(job->id);
            continue;
        case JobWork::Prepared::over:
            m_taken.remove(job->id);
            return true;
        case JobWork::Prepared::encode:
            break;
        }
        auto active = std::make_unique<ActiveJob>();
        active->work = std::move(prepared.work);
        std::lock_guard lock(m_mutex);
        if (stopRequested())
            active->work->stopSteps();
        m_active.push_back(std::move(active));
        return true;
    }
}

RunScheduler::ActiveJob* RunScheduler::jobWithStepToLaunch()
{
    // Queue order: the earliest job that still has a step waiting.
    for (const std::unique_ptr<ActiveJob>& job : m_active) {
        if (job->hasStepToLaunch())
            return job.get();
    }
    return nullptr;
}

void RunScheduler::begin(ActiveJob& job, std::unique_lock<std::mutex>& lock)
{
    job.begun = true;
    // The job's status reaches the window on the main thread, which may wait for this lock.
    lock.unlock();
    const bool wanted = job.work->begin();
    lock.lock();
    if (wanted)
        return;
    // Removed from the list while it was read ahead: it leaves the run.
    job.work->putBack();
    m_active.remove_if([&job](const std::unique_ptr<ActiveJob>& active) { return active.get() == &job; });
}

void RunScheduler::launchStep(ActiveJob& job)
{
    const qsizetype index = job.nextStep++;
    ++job.running;
    ++m_running;
    if (takesAnEncodesPlace(job.work->plan().steps[index]))
        ++m_encodesRunning;
    ActiveJob* const target = &job;
    job.threads.emplace_back([this, target, index] {
        JobWork& work = *target->work;
        const bool succeeded = work.runStep(index, [&work, index](qint64 frames) { work.reportFrames(index, frames); });
        std::lock_guard lock(m_mutex);
        m_ended.append({target, index, succeeded});
        m_stepEnded.notify_all();
    });
}

void RunScheduler::handle(const StepEnd& end)
{
    ActiveJob& job = *end.job;
    --job.running;
    --m_running;
    if (takesAnEncodesPlace(job.work->plan().steps[end.stepIndex]))
        --m_encodesRunning;
    if (!end.succeeded)
        job.failed = true;
    if (job.isOver() && !stopRequested())
        launchFinish(job);
}

void RunScheduler::launchFinish(ActiveJob& job)
{
    ++m_finishing;
    ActiveJob* const target = &job;
    job.finisher = std::thread([this, target] {
        for (std::thread& thread : target->threads)
            thread.join();
        const bool over = target->work->finish();
        std::lock_guard lock(m_mutex);
        target->over = over;
        m_finished.append(target);
        m_stepEnded.notify_all();
    });
}

void RunScheduler::collectFinished(ActiveJob* job)
{
    job->finisher.join();
    --m_finishing;
    if (!job->over)
        return;
    m_taken.remove(job->work->id());
    // The claim goes with the job.
    m_active.remove_if([job](const std::unique_ptr<ActiveJob>& active) { return active.get() == job; });
}

void RunScheduler::endAfterStop()
{
    std::list<std::unique_ptr<ActiveJob>> active;
    {
        std::lock_guard lock(m_mutex);
        active.swap(m_active);
    }
    for (const std::unique_ptr<ActiveJob>& job : active) {
        if (job->finisher.joinable())
            job->finisher.join();
        for (std::thread& thread : job->threads) {
            if (thread.joinable())
                thread.join();
        }
        if (!job->over)
            job->work->putBack();
    }
}
