#include "engine/JobProgress.h"

#include <algorithm>

namespace JobProgress {

namespace {

std::optional<double> timeLeft(double share, double elapsedSeconds)
{
    if (share <= 0.0 || elapsedSeconds <= 0.0)
        return std::nullopt;
    return elapsedSeconds * (1.0 - share) / share;
}

} // namespace

std::optional<Estimate> estimate(const QList<EncodeStep>& steps, const QList<double>& shares, qint64 totalFrames,
                                 double elapsedSeconds)
{
    if (totalFrames <= 0)
        return std::nullopt;
    double framesDone = 0.0;
    std::optional<double> sound;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].kind == EncodeStep::Kind::audio)
            sound = shares[i];
        else
            framesDone += shares[i] * static_cast<double>(steps[i].frameCount);
    }
    QList<double> parts{std::min(1.0, framesDone / static_cast<double>(totalFrames))};
    if (sound)
        parts.append(*sound);

    Estimate estimate{*std::min_element(parts.cbegin(), parts.cend()), 0.0};
    for (const double part : parts) {
        const std::optional<double> left = timeLeft(part, elapsedSeconds);
        if (!left) {
            estimate.etaSeconds = std::nullopt;
            break;
        }
        estimate.etaSeconds = std::max(*estimate.etaSeconds, *left);
    }
    return estimate;
}

} // namespace JobProgress
