#pragma once

#include "media/EncodePlan.h"

#include <QList>

#include <optional>

// A job's progress and time left, from the shares of its plan's steps done
// so far. The picture (its frames, over all chunks) and the sound pass run
// at once, each at its own pace, and the job is as far as the one that is
// behind: its progress is the smaller of their shares, and its time left is
// the longer of theirs, each at the pace it kept since the job's first step
// began. Asked again while a step says nothing, the same shares over a
// longer time give a longer time left. Frames kept from an earlier run
// count as done but took no time of this one's. Pure.
namespace JobProgress {

struct Estimate {
    double progress = 0.0;
    // Nothing while a part has nothing done to tell its pace by.
    std::optional<double> etaSeconds;
};

// shares holds one share from 0 to 1 for each step of steps; nothing when
// the plan's length is not known.
std::optional<Estimate> estimate(const QList<EncodeStep>& steps, const QList<double>& shares, qint64 totalFrames,
                                 double elapsedSeconds, qint64 keptFrames = 0);

} // namespace JobProgress
