#pragma once

#include "engine/OutputLocations.h"
#include "engine/QualityPreset.h"

#include <QObject>

#include <memory>
#include <thread>

class BurnInEngine;
class RunScheduler;

// Owns the runs over the engine's queue: "Go" starts one on a thread of its
// own, which keeps up to maxEncodes() encodes busy at once (the chunks of one
// source and several sources), takes jobs in queue order, writes the
// manifests and reports the run's end (runFinished), which the window turns
// into the completion notice. It reports every change to
// the engine by job id, on the main thread. Lives on the main thread.
class RunController : public QObject {
    Q_OBJECT

public:
    explicit RunController(BurnInEngine* engine, QObject* parent = nullptr);
    // Ends a run in progress at once: every tool is stopped and the run's
    // threads are joined; no job is changed any more.
    ~RunController() override;

    // Starts a run over the selected waiting jobs, unless one is running or
    // there is none. It takes the engine's jobsInRun(), in queue order, also
    // those that join them while it goes. Returns at once.
    void start();
    // The same with this preset instead of the engine's choice, which stays
    // as it is and is not remembered.
    void startWithPreset(QualityPreset preset);
    // Ends the run: every encode ends at once, unfinished jobs go back to
    // queued, nothing partial stays. The run then ends as usual.
    void stop();
    bool isRunning() const;

    int maxEncodes() const { return m_maxEncodes; }
    // For the next run; at least 1.
    void setMaxEncodes(int count);
    static int defaultMaxEncodes();
    // The length of a chunk of the next run's long sources, BurnInEngine::chunkSeconds unless set.
    void setChunkSeconds(double seconds) { m_chunkSeconds = seconds; }

signals:
    // After isRunning became false; stopped when stop() ended it.
    void runFinished(bool stopped);

private:
    void finishRun(bool stopped);
    // Where this run's proxies go, with every queued source when they share one folder.
    OutputTarget outputTarget() const;

    BurnInEngine* m_engine;
    int m_maxEncodes;
    double m_chunkSeconds;
    std::shared_ptr<RunScheduler> m_run;
    std::thread m_thread;
};
