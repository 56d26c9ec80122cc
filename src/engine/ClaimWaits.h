#pragma once

#include "engine/ClaimSighting.h"
#include "engine/LockWaits.h"
#include "media/Failure.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

#include <mutex>
#include <optional>

// How long each job of a run has waited for a claim that someone else holds,
// and when that wait is over. A job waits while the holder shows that it is
// at work by touching its claim file (FileKeeper), as every run does,
// and no longer than LockWaits allows in all, since anyone can touch a file
// of their own. The claim is never taken from its holder, as two jobs would
// then write one proxy: the job fails, naming the holder. A claim that
// another job of this program holds is waited for as long as that job takes.
// The time is this program's own, never the claim file's, so clocks of
// machines sharing the folder need not agree. Used from the threads that read
// the run's sources ahead, one call at a time.
class ClaimWaits {
public:
    // Why job stops waiting for the claim seen now as sighting, or nothing
    // while it waits on.
    std::optional<Failure> check(const QUuid& job, const ClaimSighting& sighting, const LockWaits& limits);
    // The job waits no more.
    void forget(const QUuid& job);

private:
    struct Wait {
        QElapsedTimer waiting;
        QElapsedTimer sinceTouched;
        ClaimSighting last;
    };

    std::mutex m_mutex;
    QHash<QUuid, Wait> m_waits;
};
