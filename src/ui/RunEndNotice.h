#pragma once

#include <QObject>

#include <functional>

class BurnInEngine;
class RunController;

// The desktop notification at the end of every run of the window: the
// runner only reports that a run ended, so that the command-line program,
// which shares the runner, needs no session bus. A click on the notice calls
// showFolder, which shows what "Show in Folder" shows.
class RunEndNotice : public QObject {
    Q_OBJECT

public:
    RunEndNotice(BurnInEngine* engine, RunController* runner, std::function<void()> showFolder,
                 QObject* parent = nullptr);

private:
    void notify(bool stopped);

    BurnInEngine* m_engine;
    std::function<void()> m_showFolder;
};
