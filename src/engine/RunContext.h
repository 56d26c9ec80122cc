#pragma once

#include "engine/ClaimWaits.h"
#include "engine/FailureMark.h"
#include "engine/JobEnd.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "media/Failure.h"
#include "media/ProbedMetadata.h"
#include "media/StopToken.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

class BurnInEngine;

// What every job of one run shares: the engine its jobs live in, the run's
// choices and stop tokens, and the manifest lines the run writes. Used at
// once from the run's thread and from the threads that finish jobs.
class RunContext {
public:
    RunContext(BurnInEngine* engine, QualityPreset preset, double chunkSeconds, int encodesAtOnce,
               const OutputTarget& target);

    const QualityPreset preset;
    const double chunkSeconds;
    // How many encodes the run keeps busy at once: a long source is cut into as many chunks, or a multiple.
    const int encodesAtOnce;
    const OutputTarget target;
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
    // Notes where out's manifest ends the first time this run finds source's
    // claim held by another process: a failure logged after that is the
    // failure of a process this run waited for.
    void noteClaimHeld(const QString& source, const OutputLocations& out);
    // The failure another process logged for source while this run went on:
    // while a run that failed it goes on, or since this run waited for it.
    std::optional<Failure> failureElsewhere(const QString& source, const QString& sourceName,
                                            const OutputLocations& out) const;
    // Keeps source's failure mark held until the run ends (releaseFailureMarks).
    void holdFailureMark(const QString& source, const OutputLocations& out);
    void releaseFailureMarks();
    // An output folder one of the run's jobs made; at the run's end, when
    // every claim is given up, those left holding nothing are removed.
    void madeOutputFolder(const OutputLocations& out);
    void removeFoldersLeftEmpty();
    // A failure's line, for a source read as meta (nothing when it could not be).
    static JobEnd::LogLine failureLine(const OutputLocations& out, const QString& source,
                                       const std::optional<ProbedMetadata>& meta, ManifestLog::Outcome outcome);

private:
    // The failure line of a source that failed in this run: when the source is
    // retried during the run, it is tried again rather than taken for another
    // program's failure.
    bool failedHere(const QString& source) const;
    // Whether a run that goes on failed source, this one or another: the
    // failure's mark is held by this run, or by another (FailureMark).
    bool failedInARunGoingOn(const QString& source, const OutputLocations& out) const;
    // question answered on the main thread; false when the engine is going away.
    bool askEngine(const std::function<bool(BurnInEngine&)>& question) const;
    bool isInList(const QUuid& id) const;
    bool appendLine(const JobEnd::LogLine& log, QString* problem);

    BurnInEngine* m_engine;
    mutable std::mutex m_failedMutex;
    QSet<QString> m_failedHere;
    std::map<QString, FailureMark> m_failureMarks;
    QHash<QString, qint64> m_logSizeWhenClaimHeld;
    std::mutex m_madeMutex;
    // Each folder's work area, by folder.
    QHash<QString, QString> m_madeFolders;
    std::mutex m_manifestMutex;
};
