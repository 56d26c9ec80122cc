#pragma once

#include "media/EncodePlan.h"
#include "media/VideoFrames.h"
#include "media/Failure.h"

#include <QString>

#include <functional>
#include <optional>

class StopToken;

// Carrying out an encode plan: its steps, in any order and at once, then the
// join and the move that puts the proxy at its final name. Each call blocks
// its thread. Every file of the plan but the proxy lies in the job's private
// work folder (WorkFolder), which exists before the first step and which
// nobody else can write to; its owner removes it with whatever is left.
// Each call gives nothing when it succeeded, else an encode error whose
// detail is the newest lines of what went wrong.
namespace EncodeSteps {

// Runs the ffmpeg of the plan's step index; every progress line reports the
// share of the step done so far (StepProgress). Succeeds when the step's file was
// written and holds video (or sound, for the sound pass); else the detail is
// ffmpeg's error lines and why it could not be started or was ended. picture,
// when given, gets what the check read of a picture step's file: a plan of
// one step checks its finished file with it. The plan's output folder, where
// the proxy goes, is named when the disk is full. onToolEnded, when given, is
// called once ffmpeg has ended, before its file is checked: the check is no
// encode, and another encode may start beside it.
std::optional<Failure> run(const EncodePlan& plan, qsizetype index,
                           const std::function<void(double share)>& onShare, const StopToken* stop,
                           VideoFrames::Summary* picture = nullptr, const std::function<void()>& onToolEnded = {});

// After every step succeeded: joins a chunked plan's parts into its finished
// file (a plan of one step has nothing to join). Succeeds when the finished
// file was written.
std::optional<Failure> join(const EncodePlan& plan, const StopToken* stop);

// Then: moves the finished file to finalPath in one step, never replacing
// anything there and following no symbolic link on the way from the output
// folder. Succeeds when the proxy is at finalPath.
std::optional<Failure> putInPlace(const EncodePlan& plan, const QString& finalPath, bool replacing = false);

} // namespace EncodeSteps
