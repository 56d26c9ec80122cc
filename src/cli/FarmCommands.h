#pragma once

#include "cli/CliArguments.h"
#include "engine/QualityPreset.h"

class QCoreApplication;

// --plan, --run-step, --join and --abandon: one long source across a farm's
// machines (FarmWork), each command a process that a scheduler starts. What
// it did goes to standard output (with --json as one JSON object), why it
// failed to standard error. Exits 0 when it succeeded, 1 when it failed,
// and as a run does when a signal stopped it.
namespace FarmCommands {

int run(QCoreApplication& app, const CliArguments::Options& options, QualityPreset preset);

} // namespace FarmCommands
