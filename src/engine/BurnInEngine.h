#pragma once

#include "engine/ProxyJob.h"
#include "engine/QualityPreset.h"
#include "media/EncodeResult.h"
#include "media/ProbedMetadata.h"
#include "media/StopToken.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

// The one owner of the queue: the ordered job list, the flag that a run is in
// progress, and the chosen quality preset. Lives on the main thread; every
// operation is called there, and every change is published through signals.
class BurnInEngine : public QObject {
    Q_OBJECT

public:
    static constexpr double chunkSeconds = 90.0;

    explicit BurnInEngine(QObject* parent = nullptr);
    // Ends a run in progress: stops its tool and joins its thread.
    ~BurnInEngine() override;

    const QList<ProxyJob>& jobs() const { return m_jobs; }
    bool isRunning() const { return m_isRunning; }
    QualityPreset qualityPreset() const { return m_qualityPreset; }
    // Also remembers the choice for the next launch, every time.
    void setQualityPreset(QualityPreset preset);

    // Adds a job for every video file among urls (folders one level deep).
    void enqueue(const QList<QUrl>& urls);
    void removeFromQueue(const QUuid& id);
    void setAllSelected(bool value);
    void toggleSelected(const QUuid& id);
    void toggleBurnIn(const QUuid& id);
    void retry(const QUuid& id);
    void clearCompleted();
    bool hasQueuedJobs() const;
    bool hasSelectedQueuedJobs() const;

    // Processes the selected waiting jobs in the background, one after another.
    void start();

    // The job with this id, or nothing.
    std::optional<ProxyJob> job(const QUuid& id) const;
    // Index of the job with this id in jobs(), or -1.
    qsizetype indexOf(const QUuid& id) const;

    // A progress report of an encoder run: the job is encoding, at this
    // fraction, with this much time left. Main thread; a missing job is ignored.
    void reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds);

    // Media operations. The static ones may be called from any thread; the
    // encoder runs block a background thread and post their progress here.
    static std::optional<ProbedMetadata> probe(const QUrl& source);
    static QString probeFailureDetail(const QUrl& source);
    static QString buildFilter(const QString& filename, const QString& srcTC, const QString& elapsedTC,
                               const QString& rate, qint64 audioCount, const QString& fileDate,
                               QualityPreset preset, bool burnInEnabled, const QSize& sourceSize);
    static std::optional<double> parseTimeSeconds(const QString& line);
    static std::optional<double> parseSpeed(const QString& line);
    EncodeResult runSinglePass(const QUrl& source, const ProbedMetadata& meta, const QUrl& finalOutput,
                               const QUrl& tmpOutput, const QUuid& jobId, QualityPreset preset, bool burnInEnabled);
    EncodeResult runChunked(const QUrl& source, const ProbedMetadata& meta, const QUrl& outDir,
                            const QUrl& finalOutput, const QUuid& jobId, QualityPreset preset, bool burnInEnabled);

signals:
    // Fine-grained changes, for views that repaint only what changed.
    void jobsAboutToBeInserted(int first, int last);
    void jobsInserted(int first, int last);
    void jobsAboutToBeRemoved(int first, int last);
    void jobsRemoved(int first, int last);
    void jobChanged(int index);
    void isRunningChanged(bool isRunning);
    void qualityPresetChanged(QualityPreset preset);
    // After every change of the job list, whatever it was.
    void jobsChanged();

private:
    // Tests put jobs into states only a run reaches, through the same changes.
    friend struct EngineStates;

    static QList<QUrl> expand(const QList<QUrl>& urls);
    void appendJobs(const QList<ProxyJob>& newJobs);
    // Removes every job for which remove is true, as contiguous ranges.
    template <typename Predicate>
    void removeJobsWhere(Predicate remove);
    // Applies change to the job with this id and publishes it; false when absent.
    bool changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change);
    void setRunning(bool running);
    void rebuildIndex() const;

    // Waits, from the run's thread, until every task posted to the main thread
    // before this call has run. False when the engine is going away.
    bool waitForPostedReports();

    // The run: the snapshot of a run is taken by start(), on the main thread.
    QList<QUuid> selectedQueuedIds() const;
    void runQueue(const QList<QUuid>& snapshot, QualityPreset preset);
    void processJob(const QUuid& id, QualityPreset preset);
    // One short step of the run's thread on the main thread; false, with the
    // step not run, when the engine is going away.
    bool runOnMainThread(const std::function<void()>& step);
    void notifyCompletion();

    QList<ProxyJob> m_jobs;
    QSet<QUrl> m_sourceURLs;
    mutable QHash<QUuid, qsizetype> m_indexById;
    mutable bool m_indexIsStale = false;
    bool m_isRunning = false;
    QualityPreset m_qualityPreset;

    // The run in progress, if any.
    std::shared_ptr<StopToken> m_stop = std::make_shared<StopToken>();
    std::thread m_runThread;
};
