#pragma once

#include "media/EncodePlan.h"
#include "media/EncodeRequest.h"

#include <QString>

#include <optional>

class StopToken;

// Whether the chunks of a plan start where they say. ffprobe counts as
// keyframes some frames a decoder cannot start from: the recovery points of
// intra-refresh H.264, where a decoder that starts there drops frames until
// the picture has rebuilt itself, so that a chunk would begin frames late.
// The seek each chunk makes, tried with the same ffmpeg up to its first
// frame, shows for certain where it lands.
namespace SeekCheck {

// The plan EncodePlanning::plan makes, when every chunk's seek lands on the
// chunk's first frame; else, or when a seek cannot be tried (the stop
// included), the whole source in one step. One short ffmpeg run a chunk, up
// to encodesAtOnce at once, until the first seek that misses.
EncodePlan checkedPlan(const EncodeRequest& request, const PlanPaths& paths, double chunkSeconds,
                       const QString& fontPath, const StopToken* stop, int encodesAtOnce = 1);

// When the first frame listed in ffmpeg's framemd5 output starts, in
// seconds; nothing when it lists none. Pure.
std::optional<double> firstFrameStart(const QString& framemd5);

} // namespace SeekCheck
