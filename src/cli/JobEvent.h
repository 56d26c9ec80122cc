#pragma once

#include "engine/ProxyJob.h"

#include <QDateTime>

// Something that happened to one job of the run, with the job as it then stood.
struct JobEvent {
    // waiting: its proxy is claimed by another process, and it is taken again later.
    enum class Kind { queued, waiting, probing, encoding, progress, done, skipped, failed, stopped };

    Kind kind;
    ProxyJob job;
    QDateTime time = QDateTime::currentDateTime();

    // A job starts when it is probed; it ends done, skipped, failed or stopped.
    bool isEnd() const { return kind >= Kind::done; }
};
