#pragma once

#include "engine/ClaimWaits.h"
#include "engine/JobEnd.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "media/ProbedMetadata.h"
#include "media/StopToken.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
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
class RunContext {
public:
    RunContext(BurnInEngine* engine, QualityPreset preset, double chunkSeconds, const OutputTarget& target);

    const QualityPreset preset;
    const double chunkSeconds;
    const OutputTarget target;
    const QDateTime startedAt;
    // Every tool ends: the run stops.
    StopToken toolStop;
    // No job changes any more: the engine is going away.
    StopToken quit;
    // How long jobs have waited for claims others hold; on the run's thread.
    ClaimWaits claimWaits;

    // What the window and the command line see of a job while it is worked
    // on, on the main thread; false when the engine is going away, or the job
    // is no longer in its list.
    bool showReading(const QUuid& id) const;
    bool showEncoding(const QUuid& id, const QStringList& notes) const;
    // Posted without waiting: an encoder's reader never stalls on the main thread.
    void reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds) const;

    // The one place a job's end is made known: its manifest line is added
    // (one line at a time across the run's threads), then the job takes its
    // end, told of a line the log could not take. A failed job that is gone
    // from the list, or whose run is quitting, logs nothing. True when the
    // end's line is in the manifest, or it has none.
    bool conclude(const QUuid& id, JobEnd end);
    // The failure line of a source that failed in this run: when the source is
    // retried during the run, it is tried again rather than taken for another
    // program's failure.
    bool failedHere(const QString& source) const;
    // An output folder one of the run's jobs made; at the run's end, when
    // every claim is given up, those left holding nothing are removed.
    void madeOutputFolder(const OutputLocations& out);
    void removeFoldersLeftEmpty();
    // A failure's line, for a source read as meta (nothing when it could not be).
    static JobEnd::LogLine failureLine(const OutputLocations& out, const QString& source,
                                       const std::optional<ProbedMetadata>& meta, ManifestLog::Outcome outcome);

private:
    // question answered on the main thread; false when the engine is going away.
    bool askEngine(const std::function<bool(BurnInEngine&)>& question) const;
    bool isInList(const QUuid& id) const;
    bool appendLine(const JobEnd::LogLine& log, QString* problem);

    BurnInEngine* m_engine;
    mutable std::mutex m_failedMutex;
    QSet<QString> m_failedHere;
    std::mutex m_madeMutex;
    // Each folder's work area, by folder.
    QHash<QString, QString> m_madeFolders;
    std::mutex m_manifestMutex;
};
