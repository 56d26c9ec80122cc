#pragma once

#include "engine/RepeatingCall.h"

#include <chrono>

// Shows that a claim's holder is at work: a thread of its own touches the
// claim file's modification time at once and then every interval, however
// long the job's own steps block. Someone waiting for the claim tells a
// working holder from one that stopped (or never was a run) by it.
class ClaimHeartbeat {
public:
    // fd stays open until this is destroyed.
    ClaimHeartbeat(int fd, std::chrono::milliseconds interval);

private:
    RepeatingCall m_beats;
};
