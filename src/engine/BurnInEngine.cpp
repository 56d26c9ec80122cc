/*
 * Holds the ordered job list and publishes its changes through signals. Found sources enter by one
 * insertion path, jobs leave by one removal path, and edits of a single job pass through one
 * helper that compares it before and after to pick the signals. Three side structures must follow
 * the list: the source paths that keep out duplicates, the id-to-row index, rebuilt lazily after
 * removals, and the ids taken into the run in progress. They are updated before the closing
 * signals, so listeners can look jobs up at once.
 */
#include "engine/BurnInEngine.h"

#include "engine/JobEnding.h"
#include "engine/KeptParts.h"
#include "engine/OutputLocations.h"
#include "platform/AbsolutePath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

BurnInEngine::BurnInEngine(QObject* parent)
    : QObject(parent)
    , m_qualityPreset(QualityPresets::saved())
{
}

void BurnInEngine::setQualityPreset(QualityPreset preset)
{
    const bool changed = preset != m_qualityPreset;
    m_qualityPreset = preset;
    QualityPresets::setSaved(preset);
    if (changed)
        emit qualityPresetChanged(preset);
}

void BurnInEngine::setOutputFolder(const std::optional<QString>& folder)
{
    // Cleaned before the comparison, so another spelling of the folder already set changes nothing
    // and emits nothing.
    const std::optional<QString> cleaned = folder ? std::optional(AbsolutePath::of(*folder)) : std::nullopt;
    if (cleaned == m_outputFolder)
        return;
    m_outputFolder = cleaned;
    emit outputFolderChanged();
}

QString BurnInEngine::outputFolderFor(const QString& source) const
{
    return OutputLocations::outDirFor(source, m_outputFolder);
}

EnqueueOutcome BurnInEngine::enqueue(const QList<QUrl>& urls, SourceSearch::Depth depth)
{
    return enqueueFound(SourceSearch::find(urls, depth, m_outputFolder));
}

EnqueueOutcome BurnInEngine::enqueuePaths(const QStringList& paths, SourceSearch::Depth depth, const StopToken* stop)
{
    return enqueueFound(SourceSearch::find(paths, depth, m_outputFolder, stop));
}

EnqueueOutcome BurnInEngine::enqueueFound(const SourceSearch::Found& found)
{
    EnqueueOutcome outcome = found.outcome;
    QList<ProxyJob> newJobs;
    for (const QString& source : found.sources) {
        if (m_sourcePaths.contains(source)) {
            ++outcome.alreadyQueued;
            continue;
        }
        // Entered at once, so a source found twice in the same search makes one job: a, b, a on an
        // empty list adds 2 and counts 1 as already queued.
        m_sourcePaths.insert(source);
        newJobs.append(ProxyJob::create(source));
    }
    outcome.added = static_cast<int>(newJobs.size());
    if (!newJobs.isEmpty())
        appendJobs(newJobs);
    // Runs after the insertion, so a sub-folder video that was just queued is not reported as left
    // out.
    countNotQueued(found.nested, outcome);
    return outcome;
}

void BurnInEngine::countNotQueued(const QList<SourceSearch::Nested>& nested, EnqueueOutcome& outcome) const
{
    // Shared by all folders, so a video listed under two of them counts once, for the first: x and
    // y in one and y alone in the next add 2, and the second folder is not named.
    QSet<QString> counted;
    for (const SourceSearch::Nested& folder : nested) {
        QStringList notQueued;
        for (const QString& source : folder.sources) {
            if (!m_sourcePaths.contains(source) && !counted.contains(source)) {
                counted.insert(source);
                notQueued.append(source);
            }
        }
        if (notQueued.isEmpty())
            continue;
        outcome.inSubfolders += static_cast<int>(notQueued.size());
        outcome.nestedSources += notQueued;
        outcome.foldersWithNestedVideos.append(folder.folder);
        if (folder.hasOwnVideos)
            ++outcome.foldersAlsoWithOwnVideos;
    }
}

void BurnInEngine::appendJobs(const QList<ProxyJob>& newJobs)
{
    // With 3 jobs in the list and 2 new ones the range is 3 to 4. newJobs must not be empty, or
    // last would fall before first.
    const int first = static_cast<int>(m_jobs.size());
    const int last = first + static_cast<int>(newJobs.size()) - 1;
    emit jobsAboutToBeInserted(first, last);
    m_jobs.append(newJobs);
    for (const ProxyJob& job : newJobs)
        takeIntoRun(job);
    // A stale index is left alone here, as the next lookup rebuilds it from the whole list.
    if (!m_indexIsStale) {
        for (int i = first; i <= last; ++i)
            m_indexById.insert(m_jobs[i].id, i);
    }
    emit jobsInserted(first, last);
    emit jobsChanged();
}

// Each stretch of neighbouring matches is announced and removed as one range: of A B C D E, taking
// B, C and E emits 4 to 4, then 1 to 2. The predicate can be asked more than once about the same
// job, so it must have no side effects.
template <typename Predicate>
void BurnInEngine::removeJobsWhere(Predicate remove)
{
    bool removedAny = false;
    // From the back, so the indexes of ranges still to come stay valid.
    qsizetype last = m_jobs.size() - 1;
    while (last >= 0) {
        if (!remove(m_jobs[last])) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && remove(m_jobs[first - 1]))
            --first;
        emit jobsAboutToBeRemoved(static_cast<int>(first), static_cast<int>(last));
        for (qsizetype i = first; i <= last; ++i) {
            // What a stop kept of the job goes with it.
            if (m_jobs[i].keptParts > 0)
                KeptParts::discardFor(m_jobs[i].sourcePath, m_jobs[i].keptFor);
            // Frees the path, so the same source can be queued again later; the entry is read
            // here, so this has to come before the removal below.
            m_sourcePaths.remove(m_jobs[i].sourcePath);
            m_jobsInRun.remove(m_jobs[i].id);
        }
        m_jobs.remove(first, last - first + 1);
        // Rows behind the range have shifted. Marked before the signal, so a listener that looks
        // up an id gets a fresh index.
        m_indexIsStale = true;
        emit jobsRemoved(static_cast<int>(first), static_cast<int>(last));
        removedAny = true;
        last = first - 1;
    }
    if (removedAny)
        emit jobsChanged();
}

void BurnInEngine::removeFromQueue(const QUuid& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || !m_jobs[index].status.isWaiting())
        return;
    removeJobsWhere([&id](const ProxyJob& job) { return job.id == id; });
}

void BurnInEngine::removeJobs(const QList<QUuid>& ids)
{
    const QSet<QUuid> chosen(ids.cbegin(), ids.cend());
    removeJobsWhere([&chosen](const ProxyJob& job) { return isRemovable(job) && chosen.contains(job.id); });
}

void BurnInEngine::removeUnticked()
{
    removeJobsWhere([](const ProxyJob& job) { return job.status.isWaiting() && !job.isSelected; });
}

void BurnInEngine::removeAll()
{
    removeJobsWhere(&BurnInEngine::isRemovable);
}

bool BurnInEngine::isRemovable(const ProxyJob& job)
{
    return job.status.isWaiting() || job.status.isFinished();
}

void BurnInEngine::clearCompleted(bool alsoFailed)
{
    removeJobsWhere([alsoFailed](const ProxyJob& job) {
        return job.status.isDoneOrSkipped() || (alsoFailed && job.status.isFailed());
    });
}

void BurnInEngine::setAllSelected(bool value)
{
    bool changedAny = false;
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        ProxyJob& job = m_jobs[i];
        if (!job.status.isWaiting() || job.isSelected == value)
            continue;
        job.isSelected = value;
        // Matters only when ticking; unticking leaves the job in a run it already belongs to.
        takeIntoRun(job);
        emit jobChanged(static_cast<int>(i));
        changedAny = true;
    }
    if (changedAny)
        emit jobsChanged();
}

bool BurnInEngine::changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    ProxyJob& job = m_jobs[index];
    // The copy tells whether and how the job changed. The result is true whenever the job was
    // found, even if nothing changed and no signal went out.
    const ProxyJob before = job;
    change(job);
    if (job == before)
        return true;
    const int row = static_cast<int>(index);
    // At most one of these three signals goes out: a job that moves from queued to encoding with
    // new progress emits only the status change, then jobChanged and jobsChanged.
    if (job.status.state() != before.status.state())
        emit jobStatusChanged(row, before.status.state(), job.status.state());
    else if (job.waitsForClaim && !before.waitsForClaim)
        emit jobWaitsForClaim(row);
    else if (job.progress != before.progress || job.etaSeconds != before.etaSeconds)
        emit jobProgressed(row);
    emit jobChanged(row);
    emit jobsChanged();
    return true;
}

void BurnInEngine::toggleSelected(const QUuid& id)
{
    changeJob(id, [this](ProxyJob& job) {
        job.isSelected = !job.isSelected;
        takeIntoRun(job);
    });
}

void BurnInEngine::toggleBurnIn(const QUuid& id)
{
    changeJob(id, [](ProxyJob& job) { job.burnInEnabled = !job.burnInEnabled; });
}

void BurnInEngine::retry(const QUuid& id)
{
    // Makes the job a waiting, ticked one without the results of its last attempt; the burn-in
    // choice and the count of kept parts stay as they are.
    changeJob(id, [this](ProxyJob& job) {
        job.status = JobStatus::queued();
        job.progress = 0.0;
        job.isSelected = true;
        job.errorDetail.reset();
        job.failureKind.reset();
        job.notes.clear();
        job.proxyPath.reset();
        job.madeDifferently.reset();
        job.waitsForClaim = false;
        // Comes last, because only a job already waiting and ticked is taken into a run.
        takeIntoRun(job);
    });
}

void BurnInEngine::makeAgain(const QUuid& id)
{
    const std::optional<ProxyJob> found = job(id);
    if (!found || !found->madeDifferently)
        return;
    changeJob(id, [this](ProxyJob& job) {
        job.status = JobStatus::queued();
        job.progress = 0.0;
        job.isSelected = true;
        job.proxyPath.reset();
        job.madeDifferently.reset();
        job.replacesProxy = true;
        takeIntoRun(job);
    });
}

bool BurnInEngine::showReading(const QUuid& id)
{
    return changeJob(id, [](ProxyJob& job) {
        job.status = JobStatus::probing();
        job.etaSeconds.reset();
        job.waitsForClaim = false;
    });
}

bool BurnInEngine::showEncoding(const QUuid& id, const QStringList& notes)
{
    return changeJob(id, [&notes](ProxyJob& job) {
        job.status = JobStatus::encoding();
        job.etaSeconds.reset();
        job.notes = notes;
    });
}

bool BurnInEngine::endJob(const QUuid& id, const JobEnd& end)
{
    // Applied as one change, so listeners see status, detail and proxy together instead of a
    // half-ended job.
    return changeJob(id, [&end](ProxyJob& job) { JobEnding::apply(end, job); });
}

void BurnInEngine::reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds)
{
    // The same figures again are news too: the job is still at work.
    const std::optional<ProxyJob> before = job(id);
    // changeJob stays silent when nothing differs, so a repeated report is signalled directly,
    // without jobChanged or jobsChanged.
    if (before && before->status == JobStatus::encoding() && before->progress == progress
        && before->etaSeconds == etaSeconds) {
        emit jobProgressed(static_cast<int>(indexOf(id)));
        return;
    }
    changeJob(id, [&](ProxyJob& job) {
        job.status = JobStatus::encoding();
        job.progress = progress;
        job.etaSeconds = etaSeconds;
    });
}

bool BurnInEngine::hasQueuedJobs() const
{
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                       [](const ProxyJob& job) { return job.status.isWaiting(); });
}

bool BurnInEngine::hasSelectedQueuedJobs() const
{
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(),
                       [](const ProxyJob& job) { return job.status.isWaiting() && job.isSelected; });
}

std::optional<ProxyJob> BurnInEngine::job(const QUuid& id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return m_jobs[index];
}

// Const lookups may rebuild the index, hence the mutable members; several removals with no lookup
// between them cost a single rebuild.
qsizetype BurnInEngine::indexOf(const QUuid& id) const
{
    if (m_indexIsStale)
        rebuildIndex();
    return m_indexById.value(id, -1);
}

void BurnInEngine::rebuildIndex() const
{
    m_indexById.clear();
    m_indexById.reserve(m_jobs.size());
    for (qsizetype i = 0; i < m_jobs.size(); ++i)
        m_indexById.insert(m_jobs[i].id, i);
    m_indexIsStale = false;
}

void BurnInEngine::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    // Fixed here for the whole run, so a folder chosen meanwhile does not apply to it.
    m_runOutputFolder = m_outputFolder;
    m_jobsInRun.clear();
    // Relies on m_isRunning being set already: at a start the waiting ticked jobs go in, at an end
    // none do and the set stays empty.
    for (const ProxyJob& job : m_jobs)
        takeIntoRun(job);
    emit isRunningChanged(running);
}

void BurnInEngine::takeIntoRun(const ProxyJob& job)
{
    // Only adds; a job leaves the set when it is removed from the list or when the run ends.
    if (m_isRunning && job.status.isWaiting() && job.isSelected)
        m_jobsInRun.insert(job.id);
}
