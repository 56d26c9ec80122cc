#pragma once

#include "platform/SleepInhibitor.h"

#include <QObject>

class BurnInEngine;

// What the desktop shows and does while a run is going: the session is kept
// from sleeping, and the taskbar entry shows the run's progress and the
// number of its jobs left; both end with the run.
class RunIndicators : public QObject {
    Q_OBJECT

public:
    explicit RunIndicators(BurnInEngine* engine, QObject* parent = nullptr);

private:
    void runningChanged(bool running);
    void jobsChanged();
    void showProgress();

    BurnInEngine* m_engine;
    SleepInhibitor m_inhibitor;
    // What the taskbar shows, in whole per cent, so each report does not resend it.
    int m_shownPercent = -1;
    int m_shownLeft = -1;
};
