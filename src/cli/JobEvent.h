#pragma once

#include "engine/ProxyJob.h"

// Something that happened to one job of the run, with the job as it then stood.
struct JobEvent {
    enum class Kind { queued, probing, encoding, progress, done, skipped, failed, stopped };

    Kind kind;
    ProxyJob job;

    // A job starts when it is probed; it ends done, skipped, failed or stopped.
    bool isEnd() const { return kind >= Kind::done; }
};
