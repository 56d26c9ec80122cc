#include "engine/BurnInEngine.h"

#include "engine/CompletionNotice.h"
#include "engine/MainThreadCall.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "platform/DesktopNotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

void BurnInEngine::start()
{
    if (m_isRunning || !hasSelectedQueuedJobs())
        return;
    // The previous run has made its last step; at most its return is left to wait for.
    if (m_runThread.joinable())
        m_runThread.join();

    setRunning(true);
    const QList<QUuid> snapshot = selectedQueuedIds();
    const QualityPreset preset = m_qualityPreset;
    m_runThread = std::thread([this, snapshot, preset] {
        runQueue(snapshot, preset);
        if (m_stop->stopRequested())
            return;
        // Posted without waiting: a slot of isRunningChanged may start the next
        // run, and that joins this thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setRunning(false);
                notifyCompletion();
            },
            Qt::QueuedConnection);
    });
}

QList<QUuid> BurnInEngine::selectedQueuedIds() const
{
    QList<QUuid> ids;
    for (const ProxyJob& job : m_jobs) {
        if (job.status.isWaiting() && job.isSelected)
            ids.append(job.id);
    }
    return ids;
}

void BurnInEngine::runQueue(const QList<QUuid>& snapshot, QualityPreset preset)
{
    for (const QUuid& id : snapshot) {
        if (m_stop->stopRequested())
            return;
        processJob(id, preset);
    }
}

void BurnInEngine::processJob(const QUuid& id, QualityPreset preset)
{
    std::optional<ProxyJob> copy;
    if (!runOnMainThread([&] { copy = job(id); }) || !copy)
        return;
    // From here on the copy's source and burn-in flag hold, whatever the user toggles.
    const QUrl source = copy->sourceURL;
    const bool burnInEnabled = copy->burnInEnabled;
    // Each change finds the job again by id; one removed meanwhile is left alone.
    const auto change = [this, &id](const std::function<void(ProxyJob&)>& apply) {
        return runOnMainThread([&] { changeJob(id, apply); });
    };

    const OutputLocations out = OutputLocations::forSource(source);
    // A folder that cannot be made shows up as a failed encode, in the encoder's own words.
    QDir().mkpath(out.outDir.toLocalFile());

    if (QFileInfo::exists(out.finalOutput.toLocalFile())) {
        change([](ProxyJob& job) {
            job.status = JobStatus::skipped();
            job.progress = 1.0;
            job.etaSeconds.reset();
        });
        return;
    }

    // A leftover of an interrupted run; usually there is none.
    QFile::remove(out.tmpOutput.toLocalFile());
    if (!change([](ProxyJob& job) {
            job.status = JobStatus::probing();
            job.etaSeconds.reset();
        }))
        return;

    const std::optional<ProbedMetadata> meta = probe(source);
    if (!meta) {
        const QString detail = probeFailureDetail(source);
        if (!change([&detail](ProxyJob& job) {
                job.status = JobStatus::failed(QStringLiteral("could not read metadata"));
                job.etaSeconds.reset();
                job.errorDetail = detail;
            }))
            return;
        ManifestLog::append(out.outDir, source, std::nullopt, ManifestLog::Outcome::metadataFailed);
        return;
    }

    if (!change([](ProxyJob& job) {
            job.status = JobStatus::encoding();
            job.etaSeconds.reset();
        }))
        return;

    // A duration that is not a number is not greater either: one pass.
    const EncodeResult result = meta->duration > chunkSeconds
        ? runChunked(source, *meta, out.outDir, out.finalOutput, id, preset, burnInEnabled)
        : runSinglePass(source, *meta, out.finalOutput, out.tmpOutput, id, preset, burnInEnabled);
    // An encode cut short by quitting is no outcome of the job: nothing is recorded.
    if (m_stop->stopRequested())
        return;

    // The encoder runs return after their last progress report was applied, so
    // these final states are never overwritten by one.
    if (result.success) {
        if (!change([](ProxyJob& job) {
                job.status = JobStatus::done();
                job.progress = 1.0;
                job.etaSeconds.reset();
            }))
            return;
        ManifestLog::append(out.outDir, source, meta, ManifestLog::Outcome::done);
        return;
    }
    if (!change([&result](ProxyJob& job) {
            job.status = JobStatus::failed(QStringLiteral("encode error"));
            job.etaSeconds.reset();
            job.errorDetail = result.stderrTail;
        }))
        return;
    ManifestLog::append(out.outDir, source, meta, ManifestLog::Outcome::encodeFailed);
}

bool BurnInEngine::runOnMainThread(const std::function<void()>& step)
{
    return runOnThreadOfAndWait(this, *m_stop, step);
}

void BurnInEngine::notifyCompletion()
{
    DesktopNotifier::notify(QStringLiteral("Frameloom"),
                            CompletionNotice::bodyText(CompletionNotice::countJobs(m_jobs)));
}
