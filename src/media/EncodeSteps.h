#pragma once

#include "media/EncodePlan.h"

#include <QString>

#include <functional>

class StderrTail;
class StopToken;

// Carrying out an encode plan: its steps, in any order and at once, then the
// join and the move that puts the proxy at its final name. Each call blocks
// its thread. Every file of the plan but the proxy lies in the job's private
// work folder (WorkFolder), which exists before the first step and which
// nobody else can write to; its owner removes it with whatever is left.
namespace EncodeSteps {

// Runs one step's ffmpeg; every error line goes into tail, and every progress
// line reports the frames the step has encoded so far. True when the step's
// file was written and holds video (or sound, for the sound pass).
bool run(const EncodeStep& step, StderrTail& tail, const std::function<void(qint64 frames)>& onFrames,
         const StopToken* stop);

// After every step succeeded: joins a chunked plan's parts into its finished
// file (a plan of one step has nothing to join). True when the finished file
// was written; why not, in tail.
bool join(const EncodePlan& plan, StderrTail& tail, const StopToken* stop);

// Then: moves the finished file to finalPath in one step, never replacing
// anything there and following no symbolic link on the way from the output
// folder. True when the proxy is at finalPath; why not, in tail.
bool putInPlace(const EncodePlan& plan, const QString& finalPath, StderrTail& tail);

} // namespace EncodeSteps
