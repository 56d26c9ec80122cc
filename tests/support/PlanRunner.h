#pragma once

#include "engine/QualityPreset.h"
#include "media/EncodePlan.h"
#include "media/ProbedMetadata.h"

#include <QString>

// Encodes with the real tools, outside a run: a source's plan, its steps one
// after another, then its finish.
namespace PlanRunner {

struct Outcome {
    bool success;
    QString tail;
};

// The plan for source into proxyPath, with the temporary name and chunk
// folder beside it, as a run would make it: its seeks checked on the source.
EncodePlan planFor(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
                   const QString& proxyPath, double chunkSeconds = 90.0);

// Runs every step in order and stops at the first that fails; then finishes.
Outcome run(const EncodePlan& plan, const QString& proxyPath);

// Both: the proxy of source at proxyPath.
Outcome encode(const QString& source, const ProbedMetadata& meta, QualityPreset preset, bool burnInEnabled,
               const QString& proxyPath, double chunkSeconds = 90.0);

} // namespace PlanRunner
