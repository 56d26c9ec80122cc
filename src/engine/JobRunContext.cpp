/*
 * Links the threads that work on jobs to the engine's thread, and guards what they share. A job
 * change waits for its answer, while progress is queued and forgotten. Manifest appends and the
 * set of failed sources each have their own mutex, so looking up a failure never waits for a file
 * write.
 */
#include "engine/JobRunContext.h"

#include "engine/BurnInEngine.h"
#include "engine/MainThreadCall.h"

#include <QFileInfo>
#include <QMetaObject>

JobRunContext::JobRunContext(BurnInEngine* engine, QualityPreset preset, double chunkSeconds,
                             const OutputTarget& target)
    : preset(preset)
    , chunkSeconds(chunkSeconds)
    , target(target)
    , startedAt(QDateTime::currentDateTimeUtc())
    , m_engine(engine)
{
}

bool JobRunContext::changeJob(const QUuid& id, const std::function<void(ProxyJob&)>& change) const
{
    BurnInEngine* const engine = m_engine;
    bool changed = false;
    const bool reached =
        runOnThreadOfAndWait(engine, quit, [engine, &id, &change, &changed] { changed = engine->changeJob(id, change); });
    return reached && changed;
}

void JobRunContext::reportProgress(const QUuid& id, double progress, std::optional<double> etaSeconds) const
{
    BurnInEngine* const engine = m_engine;
    // Captured by value: the lambda runs after this call has returned, when its arguments may be
    // gone.
    QMetaObject::invokeMethod(
        engine, [engine, id, progress, etaSeconds] { engine->reportProgress(id, progress, etaSeconds); },
        Qt::QueuedConnection);
}

bool JobRunContext::appendLine(const OutputLocations& out, const QByteArray& line, QString* problem)
{
    std::lock_guard lock(m_manifestMutex);
    return ManifestLog::append(out.outDir, line, &toolStop, problem);
}

void JobRunContext::logFailure(const OutputLocations& out, const QString& source,
                               const std::optional<ProbedMetadata>& meta, ManifestLog::Outcome outcome)
{
    {
        // Recorded before the line is written, so a thread that finds the line in the manifest
        // already finds the source here. The lock ends with this block, before appendLine takes
        // the other mutex, and the entry stays even if the append fails.
        std::lock_guard lock(m_failedMutex);
        m_failedHere.insert(source);
    }
    const QString line = ManifestLog::dataLine(QFileInfo(source).fileName(), out.proxyName(), meta,
                                               outcome, QDateTime::currentDateTimeUtc());
    appendLine(out, line.toUtf8());
}

bool JobRunContext::failedHere(const QString& source) const
{
    std::lock_guard lock(m_failedMutex);
    return m_failedHere.contains(source);
}
