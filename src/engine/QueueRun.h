#pragma once

#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "media/EncodePlan.h"
#include "media/ProbedMetadata.h"
#include "media/StopToken.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class BurnInEngine;

// One run over the queue, carried out on the thread that calls execute().
// Jobs are taken one at a time in queue order and prepared (output names and
// their claim, skip, probe, plan) on that thread; their encode steps run on
// threads of their own, up to maxEncodes at once; a job whose steps are all
// done is finished (join, move into place, manifest line) on the run's
// thread, so manifest lines are written one at a time. A job whose proxy
// someone else is working on (another job, or another program sharing the
// folder) waits while the run goes on with the others, and is taken again
// once that work is over: as a rule it is then already done.
class QueueRun {
public:
    QueueRun(BurnInEngine* engine, const QList<QUuid>& snapshot, QualityPreset preset, int maxEncodes,
             double chunkSeconds, const OutputTarget& target = {});
    ~QueueRun();

    // Returns when every job is over, or soon after a stop.
    void execute();

    // Every tool ends at once; jobs not finished go back to queued.
    void requestStop();
    // The same, changing no job any more: the engine is going away.
    void requestQuit();
    bool stopRequested() const { return m_toolStop.stopRequested(); }
    bool quitRequested() const { return m_quit.stopRequested(); }

private:
    struct ActiveJob;
    struct StepEnd {
        ActiveJob* job;
        qsizetype stepIndex;
        bool succeeded;
        QString tail;
    };

    // One short step on the main thread; false when the engine is going away.
    bool onMainThread(const std::function<void()>& step);
    bool changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change);

    std::optional<ProxyJob> takeNextJob();
    // False when no job is left to take.
    bool prepareNextJob();
    // False when the job has to wait for its claim.
    bool prepare(const ProxyJob& job);
    void logOutcome(const OutputLocations& out, const QUrl& source, const std::optional<ProbedMetadata>& meta,
                    ManifestLog::Outcome outcome);
    ActiveJob* jobWithStepToLaunch();
    void launchStep(ActiveJob& job);
    void handle(const StepEnd& end);
    void finishJob(ActiveJob& job);
    void reportFrames(ActiveJob& job, qsizetype stepIndex, qint64 frames);
    void endAfterStop();
    void putBackInQueue(const QUuid& id);

    BurnInEngine* m_engine;
    const QSet<QUuid> m_snapshot;
    const QualityPreset m_preset;
    const int m_maxEncodes;
    const double m_chunkSeconds;
    const OutputTarget m_target;
    const QDateTime m_startedAt;
    // Sources whose failure this run logged: retried during the run, they are tried again.
    QSet<QUrl> m_failedHere;
    QSet<QUuid> m_taken;
    // Jobs that found their claim held since the run last waited.
    QSet<QUuid> m_passedOver;

    StopToken m_toolStop;
    StopToken m_quit;

    std::mutex m_mutex;
    std::condition_variable m_stepEnded;
    std::list<std::unique_ptr<ActiveJob>> m_active;
    QList<StepEnd> m_ended;
    // Steps running, and those of them that take an encode's place: the
    // sound pass of a source takes none, as it runs beside the picture in a
    // single ffmpeg run as well.
    int m_running = 0;
    int m_encodesRunning = 0;
};
