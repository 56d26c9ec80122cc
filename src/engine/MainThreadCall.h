#pragma once

#include <functional>

class QObject;
class StopToken;

// Runs task on the thread of context (the main thread, for the engine) and
// waits until it has run. Tasks posted earlier from the same thread run first.
// Gives up, returning false, once stop is requested: the owner may then be
// waiting for the calling thread and will never run the task. Called on
// context's own thread, the task simply runs.
bool runOnThreadOfAndWait(QObject* context, const StopToken& stop, const std::function<void()>& task);
