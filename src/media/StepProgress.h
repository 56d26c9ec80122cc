#pragma once

#include "media/EncodePlan.h"

#include <QString>

#include <optional>

// How much of one encode step is done, from one of its ffmpeg's progress
// lines: a picture step counts frames, the sound pass its output's time. Pure.
namespace StepProgress {

// The share of the step done, from 0 to 1; nothing for a line that tells
// nothing of it, or a step whose length is not known.
std::optional<double> shareOf(const EncodeStep& step, const QString& line);

} // namespace StepProgress
