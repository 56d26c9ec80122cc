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
    QUuid id;
    // Nothing while its source is still being read, or when the job ended there.
    std::unique_ptr<JobWork> work;
    // How it ended while its source was read; made known in queue order.
    std::optional<JobWork::Preparation> ended;
    // Shown as encoding: set before its first step is launched.
    bool begun = false;
    qsizetype nextStep = 0;
    int running = 0;
    bool failed = false;
    // Set by the finish: the job is over, nothing to put back after a stop.
    bool over = false;
    std::vector<std::thread> threads;
    // Its steps whose encode is running: each takes one of the run's places.
    QSet<qsizetype> placesHeld;
    std::thread finisher;

    bool hasStepToLaunch() const { return !failed && nextStep < work->plan().steps.size(); }
    bool isOver() const { return running == 0 && !hasStepToLaunch(); }
};

RunScheduler::RunScheduler(BurnInEngine* engine, QualityPreset preset, int maxEncodes, double chunkSeconds,
                           const OutputTarget& target)
    : m_engine(engine)
    , m_maxEncodes(std::max(1, maxEncodes))
    , m_context(engine, preset, chunkSeconds, m_maxEncodes, target)
{
}

RunScheduler::~RunScheduler() = default;

void RunScheduler::requestStop()
{
    std::lock_guard lock(m_mutex);
    m_context.toolStop.requestStop();
    for (const std::unique_ptr<ActiveJob>& job : m_active) {
        if (job->work)
            job->work->stopSteps();
    }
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
            // The next sources are read now, while the encodes run, so that
            // a place that comes free never waits for a probe.
            if (queueExhausted || !wantsAnotherPreparation())
                break;
            const JobWork::Reading reading = m_encodesRunning == 0 ? JobWork::Reading::shown : JobWork::Reading::quiet;
            lock.unlock();
            const std::optional<ProxyJob> next = takeNextJob();
            lock.lock();
            if (next)
                launchPreparation(*next, reading);
            else
                queueExhausted = true;
        }
        const bool jobsWaitForClaims = !m_passedOver.isEmpty();
        const bool nothingUnderWay = m_running == 0 && m_finishing == 0 && m_preparing == 0;
        if (queueExhausted && !jobsWaitForClaims && nothingUnderWay && m_ended.isEmpty())
            break;
        const auto woken = [this] {
            return !m_ended.isEmpty() || !m_finished.isEmpty() || !m_prepared.empty() || m_placeFreed
                || stopRequested();
        };
        if (jobsWaitForClaims)
            m_stepEnded.wait_for(lock, claimRetryInterval, woken);
        else
            m_stepEnded.wait(lock, woken);
        // Woken only by sources read ahead, the claims that held jobs back are not looked at again yet.
        const bool onlyReadsEnded =
            !m_prepared.empty() && m_ended.isEmpty() && m_finished.isEmpty() && !m_placeFreed;
        m_placeFreed = false;
        while (!m_ended.isEmpty() || !m_finished.isEmpty() || !m_prepared.empty()) {
            if (!m_prepared.empty()) {
                collectPrepared(m_prepared.front());
                m_prepared.pop_front();
                concludeInQueueOrder(lock);
                continue;
            }
            if (!m_finished.isEmpty()) {
                collectFinished(m_finished.takeFirst());
                continue;
            }
            const StepEnd end = m_ended.takeFirst();
            handle(end);
        }
        // Jobs may have become waiting meanwhile, and claims may have been given up; look again.
        if (!onlyReadsEnded)
            m_passedOver.clear();
    }
    lock.unlock();
    if (stopRequested())
        endAfterStop();
    // The run is over: its failures stand for no other process any more.
    m_context.releaseFailureMarks();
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

bool RunScheduler::wantsAnotherPreparation() const
{
    // As many encodes ready or being read as the run has places: then each
    // place that comes free finds one, even when sources are read more
    // slowly than tiny clips are encoded.
    return m_preparing + stepsWaitingForAPlace() < m_maxEncodes;
}

int RunScheduler::stepsWaitingForAPlace() const
{
    int waiting = 0;
    for (const std::unique_ptr<ActiveJob>& job : m_active) {
        if (!job->work || job->failed)
            continue;
        const QList<EncodeStep>& steps = job->work->plan().steps;
        waiting += int(std::count_if(steps.begin() + job->nextStep, steps.end(), takesAnEncodesPlace));
    }
    return waiting;
}

void RunScheduler::launchPreparation(const ProxyJob& job, JobWork::Reading reading)
{
    ++m_preparing;
    // Its place in the queue's order is kept while it is read.
    m_active.push_back(std::make_unique<ActiveJob>());
    m_active.back()->id = job.id;
    ActiveJob* const slot = m_active.back().get();
    m_preparers.emplace_back([this, job, reading, slot] {
        JobWork::Preparation prepared = JobWork::prepare(job, m_context, reading);
        std::lock_guard lock(m_mutex);
        m_prepared.push_back({job, std::move(prepared), std::this_thread::get_id(), slot});
        m_stepEnded.notify_all();
    });
}

void RunScheduler::collectPrepared(Preparation& preparation)
{
    --m_preparing;
    const auto preparer = std::find_if(m_preparers.begin(), m_preparers.end(), [&preparation](const std::thread& t) {
        return t.get_id() == preparation.thread;
    });
    preparer->join();
    m_preparers.erase(preparer);
    ActiveJob& slot = *preparation.slot;
    if (preparation.prepared.state != JobWork::Prepared::encode) {
        slot.ended = std::move(preparation.prepared);
        return;
    }
    slot.work = std::move(preparation.prepared.work);
    if (stopRequested())
        slot.work->stopSteps();
}

void RunScheduler::concludeInQueueOrder(std::unique_lock<std::mutex>& lock)
{
    for (auto it = m_active.begin(); it != m_active.end();) {
        ActiveJob& job = **it;
        if (job.work) {
            ++it;
            continue;
        }
        // Still being read: the jobs after it wait for it.
        if (!job.ended)
            return;
        // The job's end reaches the window on the main thread, which may wait for this lock.
        lock.unlock();
        m_context.conclude(job.id, *job.ended->end);
        lock.lock();
        m_taken.remove(job.id);
        // Two jobs never write the same proxy at once: one whose proxy is being
        // made is passed over until that job is over, here or in another program.
        if (job.ended->state == JobWork::Prepared::claimHeld)
            m_passedOver.insert(job.id);
        it = m_active.erase(it);
    }
}

RunScheduler::ActiveJob* RunScheduler::jobWithStepToLaunch()
{
    // Queue order: the earliest job that still has a step waiting. A job
    // begins only after those before it, once they are read.
    for (const std::unique_ptr<ActiveJob>& job : m_active) {
        if (!job->work)
            return nullptr;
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
    if (takesAnEncodesPlace(job.work->plan().steps[index])) {
        ++m_encodesRunning;
        job.placesHeld.insert(index);
    }
    ActiveJob* const target = &job;
    job.threads.emplace_back([this, target, index] {
        JobWork& work = *target->work;
        const auto toolEnded = [this, target, index] {
            std::lock_guard lock(m_mutex);
            if (letGoOfPlace(*target, index)) {
                m_placeFreed = true;
                m_stepEnded.notify_all();
            }
        };
        // The check of a whole source's proxy, a good share of a tiny clip's
        // time, takes no encode's place. A chunk keeps its place until it is
        // checked: encoded one at a time, the chunks finished before a stop
        // are all kept.
        const bool checkedBesideTheNext = work.plan().steps[index].kind == EncodeStep::Kind::wholeSource;
        const bool succeeded =
            work.runStep(index, [&work, index](double share) { work.reportShare(index, share); },
                         checkedBesideTheNext ? std::function<void()>(toolEnded) : std::function<void()>());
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
    letGoOfPlace(job, end.stepIndex);
    if (!end.succeeded)
        job.failed = true;
    if (job.isOver() && !stopRequested())
        launchFinish(job);
}

bool RunScheduler::letGoOfPlace(ActiveJob& job, qsizetype stepIndex)
{
    if (!job.placesHeld.remove(stepIndex))
        return false;
    --m_encodesRunning;
    return true;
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
        // Sources still being read end with the stop; what they made is put back below.
        std::unique_lock lock(m_mutex);
        m_stepEnded.wait(lock, [this] { return int(m_prepared.size()) == m_preparing; });
        while (!m_prepared.empty()) {
            collectPrepared(m_prepared.front());
            m_prepared.pop_front();
        }
        concludeInQueueOrder(lock);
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
