#pragma once

#include <QObject>

class BurnInEngine;
class JobRunner;

// The desktop notification at the end of every run of the window: the
// runner only reports that a run ended, so that the command-line program,
// which shares the runner, needs no session bus. A click on the notice shows
// the folder the window shows: the first job's output folder.
class RunEndNotice : public QObject {
    Q_OBJECT

public:
    RunEndNotice(BurnInEngine* engine, JobRunner* runner, QObject* parent = nullptr);

private:
    void notify();

    BurnInEngine* m_engine;
};
