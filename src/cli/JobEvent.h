#pragma once

#include "engine/ProxyJob.h"

#include <QDateTime>

// Something that happened to one job of the run, with the job as it then stood.
struct JobEvent {
    // waiting: its proxy is claimed by another process, and it is taken again later.
    // heldElsewhere: its proxy is claimed by another process, and left to it (--no-wait).
    enum class Kind { queued, waiting, probing, encoding, progress, done, skipped, failed, stopped, heldElsewhere };

    Kind kind;
    ProxyJob job;
    QDateTime time = QDateTime::currentDateTime();

    // A job starts when it is probed; it ends done, skipped, failed, stopped or held elsewhere.
    bool isEnd() const { return kind >= Kind::done; }
};
