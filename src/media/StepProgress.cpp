/*
 * Parses a progress line and divides what it reports by the step's planned length, in seconds or
 * frames.
 */
#include "media/StepProgress.h"

#include "media/ProgressParsing.h"

#include <algorithm>

namespace StepProgress {

namespace {

double withinOne(double share)
{
    return std::clamp(share, 0.0, 1.0);
}

} // namespace

std::optional<double> shareOf(const EncodeStep& step, const QString& line)
{
    if (step.kind == EncodeStep::Kind::audio) {
        const std::optional<double> seconds = ProgressParsing::parseTimeSeconds(line);
        if (!seconds || step.soundSeconds <= 0.0)
            return std::nullopt;
        // Time counts from the step's start: with soundStart 10 and soundSeconds 20, a time of 15
        // gives 0.25.
        return withinOne((*seconds - step.soundStart) / step.soundSeconds);
    }
    const std::optional<qint64> frames = ProgressParsing::parseFrameCount(line);
    // Rejecting a count of zero or less also keeps the division below valid.
    if (!frames || step.frameCount <= 0)
        return std::nullopt;
    return withinOne(static_cast<double>(*frames) / static_cast<double>(step.frameCount));
}

} // namespace StepProgress
