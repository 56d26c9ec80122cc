#pragma once

#include "cli/JobEvent.h"

#include <QObject>

class BurnInEngine;

// Turns the engine's changes into the events of each job: a new job is
// queued, a change of status is a start or an end, a change of progress while
// encoding is progress. Lives on the main thread beside the engine. A job
// whose claim another process holds waits for it, or with leaveHeldSources
// is left to that process: it ends held elsewhere and leaves the queue.
class JobEvents : public QObject {
    Q_OBJECT

public:
    explicit JobEvents(BurnInEngine* engine, bool leaveHeldSources = false, QObject* parent = nullptr);

    // After a stop: every job still waiting did not get done.
    void reportStopped();
    // How many jobs were left to other processes.
    qsizetype leftToOthers() const { return m_leftToOthers; }

signals:
    void happened(const JobEvent& event);

private:
    void jobsInserted(int first, int last);
    void statusChanged(int index, JobStatus::State to);
    void progressed(int index);
    void emitFor(JobEvent::Kind kind, int index);
    void claimHeldElsewhere(int index);

    BurnInEngine* m_engine;
    const bool m_leaveHeldSources;
    qsizetype m_leftToOthers = 0;
};
