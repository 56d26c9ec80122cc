#pragma once

#include "cli/JobEvent.h"

#include <QHash>
#include <QObject>
#include <QUuid>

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
    void jobChanged(int index);

    BurnInEngine* m_engine;
    // Each job as its last event showed it.
    QHash<QUuid, ProxyJob> m_seen;
};
