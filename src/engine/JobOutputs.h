#pragma once

#include "engine/ClaimSighting.h"
#include "engine/OutputLocations.h"
#include "engine/WorkClaim.h"
#include "media/Failure.h"

#include <QString>

class StopToken;

// Taking hold of one job's output names before anything of it is read or
// written: the proxy's name (chooseProxyFileName, chooseSharedProxyFileName
// in a chosen folder), the claim on its work in the work area, the log line
// an earlier holder left behind, and a check that nothing in their way is a
// symbolic link, a hard link or something else than Frameloom puts there.
// Leftovers of the claim's earlier holders, in today's layout and in earlier
// versions', are removed before anything is decided. Blocks its thread: a
// proxy already there is asked what it is and which source it was made from.
struct JobOutputs {
    enum class State {
        // The claim is held and the names are free: the job can be encoded.
        ready,
        // Someone else works on this proxy now; try again later.
        busy,
        // The source's own proxy is there already.
        alreadyDone,
        // failure says why the job cannot be done.
        failed,
    };

    State state = State::failed;
    OutputLocations out;
    // Held when ready.
    WorkClaim claim;
    // With failed.
    Failure failure;
    // With busy: what is seen of the claim and its holder.
    ClaimSighting busyClaim;
    // With alreadyDone: the settings the proxy says it was made with.
    std::optional<QString> madeWith;
    // The output folder was made just now, for this job.
    bool madeOutDir = false;

    // Into target's folder when one is chosen, else beside the source. With
    // makeAgain, the source's own proxy there is made again: ready, not
    // alreadyDone (unless the work area cannot be written).
    static JobOutputs takeFor(const QString& source, const OutputTarget& target, const StopToken* stop,
                              bool makeAgain = false);
};
