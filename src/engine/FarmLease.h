#pragma once

#include "engine/ClaimSighting.h"
#include "engine/OutputLocations.h"

#include <QString>

#include <chrono>
#include <optional>

// The lease a farm plan holds on one proxy's work: the plan file itself, in
// the output folder's work area beside the claim ("A001.plan" beside
// "A001.claim"), with the folder its steps put their parts in ("A001.parts").
// A claim is a lock, and a lock ends with the process that holds it; the
// steps of a plan run later, in processes of their own, on any machine. So
// while the plan file is there and was renewed (touched) within the lease's
// lifetime, whoever takes the proxy's claim finds the lease and leaves the
// work alone, as it leaves a claim that someone else holds. Every step
// renews the lease while it runs. A lease left unrenewed for its lifetime
// was given up: its plan and parts are leftovers, removed by the next holder
// of the claim as any other.
//
// The lifetime is read from FRAMELOOM_LEASE_SECONDS on each use (86400, a
// day: steps may wait that long in a farm's queue).
namespace FarmLease {

QString planPath(const OutputLocations& out);
QString partsPath(const OutputLocations& out);

std::chrono::seconds lifetime();

// For whoever holds out's claim: what is seen of a lease that lives, as of a
// claim someone else holds. Nothing when there is none; a lease that
// outlived its lifetime, and parts that no plan holds, are removed first.
std::optional<ClaimSighting> living(const OutputLocations& out);

// Ends the lease: the plan, its parts and what its steps left in the work
// area go. For the holder of out's claim.
void end(const OutputLocations& out);

} // namespace FarmLease
