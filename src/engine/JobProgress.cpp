/*
 * Weighs each step that is not audio by its frame count, keeps the audio share apart, and
 * extrapolates each of the two linearly before combining them.
 */
#include "engine/JobProgress.h"

#include <algorithm>

namespace JobProgress {

namespace {

// The time the rest takes at the pace done took elapsedSeconds.
std::optional<double> timeLeft(double done, double rest, double elapsedSeconds)
{
    if (rest <= 0.0)
        return 0.0;
    // Tested after rest, so a part with nothing left gives 0 even when it has no pace.
    if (done <= 0.0 || elapsedSeconds <= 0.0)
        return std::nullopt;
    return elapsedSeconds * rest / done;
}

} // namespace

std::optional<Estimate> estimate(const QList<EncodeStep>& steps, const QList<double>& shares, qint64 totalFrames,
                                 double elapsedSeconds, qint64 keptFrames)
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
    const double total = static_cast<double>(totalFrames);
    const double picture = std::min(1.0, framesDone / total);
    // Kept frames are taken off the pace but not off the work done: with 1000 frames, 400 kept and
    // 600 done after 10 s, 200 frames took 10 s, so the other 400 take 20 s.
    QList<std::optional<double>> left{
        timeLeft(framesDone - static_cast<double>(keptFrames), total - framesDone, elapsedSeconds)};
    if (sound)
        left.append(timeLeft(*sound, 1.0 - *sound, elapsedSeconds));

    Estimate estimate{sound ? std::min(picture, *sound) : picture, 0.0};
    for (const std::optional<double>& part : left) {
        // One unknown part makes the whole unknown; leaving the loop here also keeps the
        // dereference below valid.
        if (!part) {
            estimate.etaSeconds = std::nullopt;
            break;
        }
        estimate.etaSeconds = std::max(*estimate.etaSeconds, *part);
    }
    return estimate;
}

} // namespace JobProgress
