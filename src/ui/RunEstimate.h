#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The time left for a whole run, from the rate its jobs have gone at so far.
namespace RunEstimate {

// How long a run must have gone before its rate is trusted: the first
// seconds are mostly probing and starting the encoders.
inline constexpr double minimumMeasuredSeconds = 5.0;

// A run's work counted in jobs: a finished job whole, another its progress.
struct Work {
    double finished = 0.0;
    double total = 0.0;
};

// The work of the jobs of runJobs (the engine's jobs of the run). A job found
// already done took no time and would make the run look faster than it is: it
// is left out.
Work workOf(const QList<ProxyJob>& jobs, const QSet<QUuid>& runJobs);

// The seconds left at the rate measured over elapsedSeconds; none before
// minimumMeasuredSeconds, and none while no work is finished.
std::optional<double> secondsLeft(Work work, double elapsedSeconds);

} // namespace RunEstimate
