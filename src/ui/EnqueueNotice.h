#pragma once

#include "engine/EnqueueOutcome.h"

#include <QString>

#include <optional>

// What the window says after a drop or a choice of files that added nothing
// or left items out. Pure.
namespace EnqueueNotice {

// "2 files added; 1 item skipped: not a video file", "No files added;
// 3 items skipped: 2 not video files, 1 already in the queue", "No video files
// found"; nothing when every item became a job.
std::optional<QString> text(const EnqueueOutcome& outcome);
// What the window says at launch after adding again the jobs kept from last
// time: "3 files waiting from last time are back in the queue; 1 could not be
// found again"; nothing when there were none.
std::optional<QString> restoredText(const EnqueueOutcome& outcome);

} // namespace EnqueueNotice
