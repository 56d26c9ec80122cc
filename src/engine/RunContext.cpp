/*
 * Carries a run's shared state between the threads that work on its jobs and the engine on its own
 * thread. Questions to the engine go through askEngine, which blocks, while progress is only
 * posted. A failure passed to conclude is remembered and marked, then logged, then handed to the
 * engine. failureElsewhere uses those records, and the manifest size kept by noteClaimHeld, to
 * tell this run's failures from another process's. Failure records, folders and manifest writing
 * have a mutex each, and no two of them are held together.
 */
#include "engine/RunContext.h"

#include "engine/BurnInEngine.h"
#include "engine/EmptyOutputFolder.h"
#include "engine/JobEnding.h"
#include "engine/MainThreadCall.h"
#include "engine/RecentFailure.h"
#include "media/OutputStorage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>

RunContext::RunContext(BurnInEngine* engine, QualityPreset preset, double chunkSeconds, int encodesAtOnce,
                       const OutputTarget& target)
    : preset(preset)
    , chunkSeconds(chunkSeconds)
    , encodesAtOnce(encodesAtOnce)
    , target(target)
    , m_engine(engine)
{
}

bool RunContext::askEngine(const std::function<bool(BurnInEngine&)>& question) const
{
    BurnInEngine* const engine = m_engine;
    bool answer = false;
    const bool reached = runOnThreadOfAndWait(engine, quit, [&] { answer = question(*engine); });
    return reached && answer;
}

bool RunContext::showReading(const QUuid& id) const
{
    return askEngine([&id](BurnInEngine& engine) { return engine.showReading(id); });
}

bool RunContext::showEncoding(const QUuid& id, const QStringList& notes) const
{
    return askEngine([&](BurnInEngine& engine) { return engine.showEncoding(id, notes); });
}

bool RunContext::isInList(const QUuid& id) const
{
    return askEngine([&id](BurnInEngine& engine) { return engine.indexOf(id) >= 0; });
}

void RunContext::reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds) const
{
    // The posted call may run after this context is gone, so it captures the engine and copies,
    // not this. Qt drops it if the engine is destroyed first.
    BurnInEngine* const engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine, id, progress, etaSeconds] { engine->reportProgress(id, progress, etaSeconds); },
        Qt::QueuedConnection);
}

bool RunContext::appendLine(const JobEnd::LogLine& log, QString* problem)
{
    std::lock_guard lock(m_manifestMutex);
    return ManifestLog::append(log.out.outDir, log.line, &toolStop, problem);
}

bool RunContext::conclude(const QUuid& id, JobEnd end)
{
    bool logged = true;
    const bool failed = end.outcome == JobEnd::Outcome::failed;
    // Even when the engine is going away: a proxy in place belongs in the log.
    if (end.log && (!failed || isInList(id))) {
        if (failed) {
            {
                // The scope ends before holdFailureMark, which locks the same non-recursive mutex.
                std::lock_guard lock(m_failedMutex);
                m_failedHere.insert(end.log->source);
            }
            // Marked before the line is logged, while the job still holds its claim.
            holdFailureMark(end.log->source, end.log->out);
        }
        QString problem;
        logged = appendLine(*end.log, &problem);
        if (!logged)
            end = JobEnding::withUnloggedLine(std::move(end), problem);
    }
    // The answer is dropped: the return value speaks of the manifest alone, and stays true when no
    // line was tried.
    askEngine([&](BurnInEngine& engine) { return engine.endJob(id, end); });
    return logged;
}

JobEnd::LogLine RunContext::failureLine(const OutputLocations& out, const QString& source,
                                        const std::optional<ProbedMetadata>& meta, ManifestLog::Outcome outcome)
{
    // The line names the source by file name only; the full path travels beside it, as the key for
    // failedHere and the failure marks.
    const QString line = ManifestLog::dataLine(QFileInfo(source).fileName(), out.proxyName(), meta, outcome,
                                               QDateTime::currentDateTimeUtc());
    return {out, source, line.toUtf8()};
}

bool RunContext::failedHere(const QString& source) const
{
    std::lock_guard lock(m_failedMutex);
    return m_failedHere.contains(source);
}

bool RunContext::failedInARunGoingOn(const QString& source, const OutputLocations& out) const
{
    {
        std::lock_guard lock(m_failedMutex);
        if (m_failureMarks.count(source) > 0)
            return true;
    }
    return FailureMark::isHeld(out);
}

void RunContext::noteClaimHeld(const QString& source, const OutputLocations& out)
{
    std::lock_guard lock(m_failedMutex);
    // Only the first size counts. If the claim is found held at 1200 bytes and again at 1500, 1200
    // stays, so a failure logged at 1300 is still found.
    if (!m_logSizeWhenClaimHeld.contains(source))
        m_logSizeWhenClaimHeld.insert(source, RecentFailure::logSize(out));
}

std::optional<Failure> RunContext::failureElsewhere(const QString& source, const QString& sourceName,
                                                    const OutputLocations& out) const
{
    // This test must come first: conclude also holds a mark for a source that failed here, so the
    // next test would pass and could return this run's own line as another's.
    if (failedHere(source))
        return std::nullopt;
    // While a mark is held the source's last line counts wherever it stands in the manifest;
    // otherwise only lines from the noted size on do.
    if (failedInARunGoingOn(source, out))
        return RecentFailure::find(out, sourceName);
    std::optional<qint64> since;
    {
        std::lock_guard lock(m_failedMutex);
        if (m_logSizeWhenClaimHeld.contains(source))
            since = m_logSizeWhenClaimHeld.value(source);
    }
    // With no size noted, this run never met a held claim for the source, and an old failure in
    // the log is ignored.
    return since ? RecentFailure::findSince(out, sourceName, *since) : std::nullopt;
}

void RunContext::holdFailureMark(const QString& source, const OutputLocations& out)
{
    std::lock_guard lock(m_failedMutex);
    if (m_failureMarks.count(source) == 0)
        m_failureMarks.emplace(source, FailureMark::hold(out));
}

void RunContext::releaseFailureMarks()
{
    std::lock_guard lock(m_failedMutex);
    m_failureMarks.clear();
}

void RunContext::madeOutputFolder(const OutputLocations& out)
{
    // Several jobs may report the same folder; it keeps one entry, with the work area given last.
    std::lock_guard lock(m_madeMutex);
    m_madeFolders.insert(out.outDir, out.workArea);
}

void RunContext::removeFoldersLeftEmpty()
{
    std::lock_guard lock(m_madeMutex);
    for (auto folder = m_madeFolders.cbegin(); folder != m_madeFolders.cend(); ++folder) {
        // One whose storage stopped answering is left as it is.
        if (OutputStorage::answersSoon(folder.key()))
            EmptyOutputFolder::remove(folder.key(), folder.value());
    }
}
