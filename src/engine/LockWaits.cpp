/*
 * Takes each wait limit from its environment variable, or from a built-in number of seconds.
 */
#include "engine/LockWaits.h"

#include <QtGlobal>

namespace {

std::chrono::seconds secondsFrom(const char* variable, std::chrono::seconds fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    // Unset, unreadable, zero and negative values all give the fallback.
    return ok && value > 0 ? std::chrono::seconds(value) : fallback;
}

} // namespace

std::chrono::milliseconds LockWaits::heartbeat() const
{
    // Converted before dividing: a silence of 5 s gives 500 ms, where whole seconds would give 0.
    return std::chrono::duration_cast<std::chrono::milliseconds>(claimSilence) / 10;
}

LockWaits LockWaits::current()
{
    using std::chrono::seconds;
    return {secondsFrom("FRAMELOOM_LOCK_WAIT_SECONDS", seconds(60)),
            secondsFrom("FRAMELOOM_CLAIM_SILENCE_SECONDS", seconds(300)),
            secondsFrom("FRAMELOOM_CLAIM_WAIT_SECONDS", seconds(12 * 60 * 60))};
}
