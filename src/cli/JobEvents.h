#pragma once

#include "cli/JobEvent.h"

#include <QObject>

class BurnInEngine;

// Turns the engine's changes into the events of each job: a new job is
// queued, a change of status is a start or an end, a change of progress while
// encoding is progress. Lives on the main thread beside the engine.
class JobEvents : public QObject {
    Q_OBJECT

public:
    explicit JobEvents(BurnInEngine* engine, QObject* parent = nullptr);

    // After a stop: every job still waiting did not get done.
    void reportStopped();

signals:
    void happened(const JobEvent& event);

private:
    void jobsInserted(int first, int last);
    void statusChanged(int index, JobStatus::State to);
    void progressed(int index);
    void emitFor(JobEvent::Kind kind, int index);

    BurnInEngine* m_engine;
};
