#pragma once

#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "media/ProbedMetadata.h"
#include "media/StopToken.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

class BurnInEngine;

// What every job of one run shares: the engine its jobs live in, the run's
// choices and stop tokens, and the manifest lines the run writes. Used at
// once from the run's thread and from the threads that finish jobs.
class JobRunContext {
public:
    JobRunContext(BurnInEngine* engine, QualityPreset preset, double chunkSeconds, const OutputTarget& target);

    const QualityPreset preset;
    const double chunkSeconds;
    const OutputTarget target;
    const QDateTime startedAt;
    // Every tool ends: the run stops.
    StopToken toolStop;
    // No job changes any more: the engine is going away.
    StopToken quit;

    // One short change of a job on the main thread; false when the engine is
    // going away, or the job is no longer in its list.
    bool changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change) const;
    // Posted without waiting: an encoder's reader never stalls on the main thread.
    void reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds) const;

    // Appends line to the manifest of out, one line at a time across the run's
    // threads; why not, in problem.
    bool appendLine(const OutputLocations& out, const QByteArray& line, QString* problem = nullptr);
    // The line of a source that failed: if the source is retried during the
    // run, it is tried again rather than taken for another program's failure.
    void logFailure(const OutputLocations& out, const QString& source, const std::optional<ProbedMetadata>& meta,
                    ManifestLog::Outcome outcome);
    bool failedHere(const QString& source) const;

private:
    BurnInEngine* m_engine;
    mutable std::mutex m_failedMutex;
    QSet<QString> m_failedHere;
    std::mutex m_manifestMutex;
};
