#pragma once

#include <chrono>

// How long a job waits for a lock that someone else holds. flock needs no
// more than read access, so anyone who may read a shared folder can take
// its locks; each wait ends, and the job fails saying who held the lock,
// rather than holding the run up for ever.
//
// The limits are read from the environment on each use, in seconds, so that
// a render node (or a test) can choose its own:
//   FRAMELOOM_LOCK_WAIT_SECONDS     the manifest's lock (60)
//   FRAMELOOM_CLAIM_SILENCE_SECONDS a claim whose file its holder has not
//                                   touched (300); holders touch theirs ten
//                                   times as often
//   FRAMELOOM_CLAIM_WAIT_SECONDS    any claim, however busy its holder
//                                   looks (43200, twelve hours)
struct LockWaits {
    std::chrono::seconds manifest;
    std::chrono::seconds claimSilence;
    std::chrono::seconds claimHeld;

    // How often a holder touches its claim file, to show that it is at work.
    std::chrono::milliseconds heartbeat() const;

    static LockWaits current();
};
