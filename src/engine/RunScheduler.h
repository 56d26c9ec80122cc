#pragma once

#include "engine/JobWork.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "engine/RunContext.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BurnInEngine;

// The scheduler of one run over the queue, carried out on the thread that
// calls execute(). Jobs are taken one at a time in queue order and prepared
// on threads of their own, ahead of the encodes: until the encodes waiting
// for a place and the sources being read are as many as the run's places, so
// that their probes run while the encodes do and a place that comes free
// never waits for a probe; jobs begin in queue order, each once it is
// prepared. Their encode steps run on threads of their own, up to maxEncodes
// at once; the encode of a whole source gives its place back when its ffmpeg
// ends, and the check of its proxy runs beside the next encode. A job whose steps are all done is
// finished on a thread of its own, so that its join and checks never hold
// back the next encode.
// What each step does is the job's own work (JobWork). A job whose proxy
// someone else is working on (another job, or another program sharing the
// folder) waits while the run goes on with the others, and is taken again
// once that work is over: as a rule it is then already done.
class RunScheduler {
public:
    RunScheduler(BurnInEngine* engine, QualityPreset preset, int maxEncodes, double chunkSeconds,
                 const OutputTarget& target = {});
    ~RunScheduler();

    // Returns when every job is over, or soon after a stop.
    void execute();

    // Every tool ends at once; jobs not finished go back to queued.
    void requestStop();
    // The same, changing no job any more: the engine is going away.
    void requestQuit();
    bool stopRequested() const { return m_context.toolStop.stopRequested(); }
    bool quitRequested() const { return m_context.quit.stopRequested(); }

private:
    struct ActiveJob;
    struct Preparation {
        ProxyJob job;
        JobWork::Preparation prepared;
        std::thread::id thread;
        // Its place among the active jobs.
        ActiveJob* slot;
    };
    struct StepEnd {
        ActiveJob* job;
        qsizetype stepIndex;
        bool succeeded;
    };

    // The first waiting job of the engine's jobsInRun() neither taken nor passed over.
    std::optional<ProxyJob> takeNextJob();
    // Whether another source is to be read ahead now.
    bool wantsAnotherPreparation() const;
    // The encodes of the jobs read that are not launched yet.
    int stepsWaitingForAPlace() const;
    void launchPreparation(const ProxyJob& job, JobWork::Reading reading);
    void collectPrepared(Preparation& preparation);
    // Makes known the ends of jobs that ended while their source was read, in
    // queue order: up to the first job still being read.
    void concludeInQueueOrder(std::unique_lock<std::mutex>& lock);
    ActiveJob* jobWithStepToLaunch();
    void begin(ActiveJob& job, std::unique_lock<std::mutex>& lock);
    void launchStep(ActiveJob& job);
    void handle(const StepEnd& end);
    // The step's encode gives its place back, once; true when it held one.
    bool letGoOfPlace(ActiveJob& job, qsizetype stepIndex);
    void launchFinish(ActiveJob& job);
    void collectFinished(ActiveJob* job);
    void endAfterStop();

    BurnInEngine* m_engine;
    const int m_maxEncodes;
    RunContext m_context;
    // Jobs taken and not over yet: a job retried after it is over is taken again.
    QSet<QUuid> m_taken;
    // Jobs that found their claim held since the run last waited.
    QSet<QUuid> m_passedOver;

    std::mutex m_mutex;
    std::condition_variable m_stepEnded;
    std::list<std::unique_ptr<ActiveJob>> m_active;
    QList<StepEnd> m_ended;
    QList<ActiveJob*> m_finished;
    // Jobs being prepared, and those prepared but not yet taken in.
    int m_preparing = 0;
    std::list<std::thread> m_preparers;
    std::list<Preparation> m_prepared;
    // Steps running, and those of them that take an encode's place: the
    // sound pass of a source takes none, as it runs beside the picture in a
    // single ffmpeg run as well.
    int m_running = 0;
    int m_encodesRunning = 0;
    // A step's encode ended and its file is being checked: its place is free.
    bool m_placeFreed = false;
    // Jobs being finished, and finished but not yet let go.
    int m_finishing = 0;
};
