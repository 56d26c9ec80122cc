#pragma once

#include "engine/EnqueueOutcome.h"
#include "engine/JobEnd.h"
#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "engine/SourceSearch.h"
#include "media/FrameRate.h"
#include "media/ProbedMetadata.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

// The one owner of the queue: the ordered job list, the flag that a run is in
// progress, and the chosen quality preset. Lives on the main thread; every
// operation is called there, and every change is published through signals.
// Runs are carried out by the RunController, which changes jobs through it.
class BurnInEngine : public QObject {
    Q_OBJECT

public:
    // Sources longer than this many seconds are encoded in chunks of about this length.
    static constexpr double chunkSeconds = 90.0;

    explicit BurnInEngine(QObject* parent = nullptr);

    const QList<ProxyJob>& jobs() const { return m_jobs; }
    bool isRunning() const { return m_isRunning; }
    // The jobs of the run in progress, which it encodes and which every count
    // of its work counts: those waiting and ticked when it started, and each
    // job that becomes waiting and ticked while it goes (added, ticked or
    // retried). Unticking a job does not take it out of the run; removing it
    // does. Empty while no run is in progress.
    const QSet<QUuid>& jobsInRun() const { return m_jobsInRun; }
    bool isInRun(const QUuid& id) const { return m_jobsInRun.contains(id); }
    QualityPreset qualityPreset() const { return m_qualityPreset; }
    // Also remembers the choice for the next launch, every time.
    void setQualityPreset(QualityPreset preset);

    // The folder every run sends its proxies to, or nothing for a
    // burnin_proxies folder beside each source (the default). Not remembered:
    // the window keeps its own choice.
    const std::optional<QString>& outputFolder() const { return m_outputFolder; }
    void setOutputFolder(const std::optional<QString>& folder);
    // The output folder of one source, as a run would use it now.
    QString outputFolderFor(const QString& source) const;
    // Where the proxies go now: the output folder the run in progress
    // started with (a choice made during the run is for the next one), else
    // the chosen one.
    const std::optional<QString>& outputFolderInUse() const
    {
        return m_isRunning ? m_runOutputFolder : m_outputFolder;
    }

    // Adds a job for every video file among urls (SourceSearch: folders one
    // level deep unless depth says otherwise), and says what it added and
    // what it skipped. Each local file's path is made clean and absolute
    // (AbsolutePath) here, so a source named twice in different spellings is
    // one job; any other address cannot be read and is counted as missing.
    // The search blocks the caller; SearchQueue searches on a thread of its
    // own instead and hands what it found to enqueueFound.
    EnqueueOutcome enqueue(const QList<QUrl>& urls, SourceSearch::Depth depth = SourceSearch::Depth::ownFiles);
    // The same for paths that are clean and absolute already (AbsolutePath).
    // A stop (none: never) ends the search where it is.
    EnqueueOutcome enqueuePaths(const QStringList& paths, SourceSearch::Depth depth = SourceSearch::Depth::ownFiles,
                                const StopToken* stop = nullptr);
    // What enqueue does with what its search found: a job for each source
    // not in the list yet, in order; then the videos in sub-folders that are
    // not in the list either are counted.
    EnqueueOutcome enqueueFound(const SourceSearch::Found& found);
    // Counts into outcome the videos in sub-folders that are not in the list.
    void countNotQueued(const QList<SourceSearch::Nested>& nested, EnqueueOutcome& outcome) const;
    void removeFromQueue(const QUuid& id);
    // Removes each of these jobs that is not being read or encoded (waiting
    // or finished); the others stay.
    void removeJobs(const QList<QUuid>& ids);
    // Removes the waiting jobs that are not ticked.
    void removeUnticked();
    // Removes every job not being read or encoded.
    void removeAll();
    void setAllSelected(bool value);
    void toggleSelected(const QUuid& id);
    void toggleBurnIn(const QUuid& id);
    void retry(const QUuid& id);
    // A job whose proxy was found made otherwise (madeDifferently) waits to
    // be made again with today's settings; its proxy is replaced only once
    // the new one is whole, and the manifest gets a new line.
    void makeAgain(const QUuid& id);
    // Removes the jobs that are done or found done; failed jobs stay, so their
    // reasons stay in view, unless alsoFailed.
    void clearCompleted(bool alsoFailed = false);
    bool hasQueuedJobs() const;
    bool hasSelectedQueuedJobs() const;
    // A job that removeJobs takes out: one not being read or encoded.
    static bool isRemovable(const ProxyJob& job);

    // The job with this id, or nothing.
    std::optional<ProxyJob> job(const QUuid& id) const;
    // Index of the job with this id in jobs(), or -1.
    qsizetype indexOf(const QUuid& id) const;

    // What a run makes known of its jobs, each on the main thread; false
    // (or nothing done) when the job is no longer in the list.
    // Its source is being read.
    bool showReading(const QUuid& id);
    // Its encode begins; notes are what its user should know of it meanwhile.
    bool showEncoding(const QUuid& id, const QStringList& notes);
    // A progress report of an encoder run: the job is encoding, at this
    // fraction, with this much time left.
    void reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds);
    // How it came out: its status, detail, notes and proxy, all at once.
    bool endJob(const QUuid& id, const JobEnd& end);
    // Whether a run is going; set by the run. Starting a run takes in every
    // waiting ticked job; ending it lets them go.
    void setRunning(bool running);

    // Media operations; they may be called from any thread, and block it
    // while the tools run.
    // The source's facts, or nothing when they cannot be read; then the
    // second says why (it asks again). A run takes both from one probe.
    static std::optional<ProbedMetadata> probe(const QUrl& source);
    static QString probeFailureDetail(const QUrl& source);
    static QString buildFilter(const QString& filename, const QString& srcTC, double elapsedOffset,
                               const FrameRate& rate, qint64 audioCount, const QString& fileDate,
                               QualityPreset preset, bool burnInEnabled, const QSize& sourceSize);
    static std::optional<double> parseTimeSeconds(const QString& line);
    static std::optional<double> parseSpeed(const QString& line);

signals:
    // Fine-grained changes, for views that repaint only what changed.
    void jobsAboutToBeInserted(int first, int last);
    void jobsInserted(int first, int last);
    void jobsAboutToBeRemoved(int first, int last);
    void jobsRemoved(int first, int last);
    void jobChanged(int index);
    // What a change of one job was, published before its jobChanged: a move
    // from one state to another; else the job began to wait for its claim;
    // else a new progress or time left, in the same state.
    void jobStatusChanged(int index, JobStatus::State from, JobStatus::State to);
    void jobWaitsForClaim(int index);
    void jobProgressed(int index);
    void isRunningChanged(bool isRunning);
    void qualityPresetChanged(QualityPreset preset);
    void outputFolderChanged();
    // After every change of the job list, whatever it was.
    void jobsChanged();

private:
    void appendJobs(const QList<ProxyJob>& newJobs);
    // Removes every job for which remove is true, as contiguous ranges.
    template <typename Predicate>
    void removeJobsWhere(Predicate remove);
    // Applies change to the job with this id and publishes it; false when absent.
    bool changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change);
    // A waiting ticked job joins the run in progress.
    void takeIntoRun(const ProxyJob& job);
    void rebuildIndex() const;

    QList<ProxyJob> m_jobs;
    QSet<QString> m_sourcePaths;
    mutable QHash<QUuid, qsizetype> m_indexById;
    mutable bool m_indexIsStale = false;
    bool m_isRunning = false;
    QSet<QUuid> m_jobsInRun;
    QualityPreset m_qualityPreset;
    std::optional<QString> m_outputFolder;
    std::optional<QString> m_runOutputFolder;
};
