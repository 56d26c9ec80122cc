#pragma once

#include "media/EncodePlan.h"

#include <QString>

#include <functional>

class StderrTail;
class StopToken;

// Carrying out an encode plan: its steps, in any order and at once, then the
// join and the move that puts the proxy at its final name. Each call blocks
// its thread. Nothing is removed or moved through a symbolic link.
namespace EncodeSteps {

// Removes a leftover chunk folder of an earlier attempt and makes it anew
// (and the output folder, when it is missing). Called before any step of a
// chunked plan runs.
void prepare(const EncodePlan& plan);

// Runs one step's ffmpeg; every error line goes into tail, and every progress
// line reports the frames the step has encoded so far. True when the step's
// file was written and holds video (or sound, for the sound pass).
bool run(const EncodeStep& step, StderrTail& tail, const std::function<void(qint64 frames)>& onFrames,
         const StopToken* stop);

// After every step succeeded: joins a chunked plan's parts into its finished
// file (a plan of one step has nothing to join). True when the finished file
// was written; why not, in tail.
bool join(const EncodePlan& plan, StderrTail& tail, const StopToken* stop);

// Then: moves the finished file to finalPath in one step and removes the
// chunk folder. True when the proxy is at finalPath; why not, in tail.
bool putInPlace(const EncodePlan& plan, const QString& finalPath, StderrTail& tail);

// Removes what a plan that will not finish has written: the temporary file
// and the chunk folder. Never touches the final name.
void discard(const EncodePlan& plan);

} // namespace EncodeSteps
