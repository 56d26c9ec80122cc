#pragma once

#include "engine/JobStatus.h"

#include <QUuid>

#include <optional>

class BurnInEngine;

// States that only a run gives the engine, set directly so the window can be
// shown in them without running the tools. Each change is published through
// the engine's own signals, exactly as the run's changes are.
struct EngineStates {
    static void setJobStatus(BurnInEngine& engine, const QUuid& jobId, const JobStatus& status, double progress,
                             std::optional<double> etaSeconds = std::nullopt);
    static void setRunning(BurnInEngine& engine, bool running);
};
