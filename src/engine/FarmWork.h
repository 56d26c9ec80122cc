#pragma once

#include "engine/QualityPreset.h"

#include <QList>
#include <QString>

#include <optional>

class StopToken;

// One long source encoded by a farm: its plan, made once, is carried out by
// processes that a scheduler starts on any of its machines, in any order and
// at once, then joined. The plan holds the proxy's work as a lease
// (FarmLease) from the plan to the join or until it is abandoned; each step
// encodes into a private work folder of its own, checks its part as a run
// checks a chunk (its frames, or the sound's length) and renames it into the
// plan's parts folder, so a part there is always whole, and a step whose
// part is there is not encoded again. The steps, the join and the checks are
// the engine's own (EncodePlanning, EncodeSteps, VideoFrames), made again in
// each process from the source and held to the plan by its digest. Each
// call blocks its thread.
namespace FarmWork {

struct Settings {
    QualityPreset preset = QualityPreset::standard;
    bool burnIn = true;
    // Nothing: burnin_proxies beside the source.
    std::optional<QString> outputFolder;
    // The chunks fill as many encodes at once, or a multiple.
    int encodes = 1;
};

struct Outcome {
    bool succeeded = false;
    // When not: why, in one line, and the tools' words where they said more.
    QString error;
    QString detail;
    QString planPath;
    qsizetype steps = 0;
    QString proxyPath;
    // A step whose part was there and whole; a plan whose proxy is made already.
    bool alreadyThere = false;
    // With a join that failed for them: the steps whose parts are not there.
    QList<qsizetype> missingSteps;
};

// Probes and plans source, takes its lease and writes the plan in the work area.
Outcome plan(const QString& source, const Settings& settings, const StopToken* stop);
// Encodes the plan's step number (from 1) unless its part is there and whole.
Outcome runStep(const QString& planPath, qsizetype number, const StopToken* stop);
// Joins every part into the proxy, checks it as a run does, puts it at its
// name, logs it, and ends the lease.
Outcome join(const QString& planPath, const StopToken* stop);
// Ends the lease and removes the plan's parts.
Outcome abandon(const QString& planPath, const StopToken* stop);

} // namespace FarmWork
