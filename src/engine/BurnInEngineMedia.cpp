#include "engine/BurnInEngine.h"

#include "engine/PresetFormat.h"
#include "media/ChunkedEncode.h"
#include "media/FilterGraph.h"
#include "media/MetadataProbe.h"
#include "media/ProcessRunner.h"
#include "media/ProgressParsing.h"
#include "media/SinglePassEncode.h"

#include <QMetaObject>

// The media operations of the engine: the work is done in media/, and the
// progress of an encode comes back to the job on the main thread.

namespace {

// Posts every report to the engine without waiting: the encoder's reader must
// never stall on the main thread.
ProgressSink progressReporter(BurnInEngine* engine, const QUuid& jobId)
{
    return [engine, jobId](double progress, std::optional<double> etaSeconds) {
        QMetaObject::invokeMethod(
            engine, [engine, jobId, progress, etaSeconds] { engine->reportProgress(jobId, progress, etaSeconds); },
            Qt::QueuedConnection);
    };
}

} // namespace

std::optional<ProbedMetadata> BurnInEngine::probe(const QUrl& source)
{
    return MetadataProbe::probe(source.toLocalFile());
}

QString BurnInEngine::probeFailureDetail(const QUrl& source)
{
    return MetadataProbe::failureDetail(source.toLocalFile());
}

QString BurnInEngine::buildFilter(const QString& filename, const QString& srcTC, const QString& elapsedTC,
                                  const QString& rate, qint64 audioCount, const QString& fileDate,
                                  QualityPreset preset, bool burnInEnabled, const QSize& sourceSize)
{
    return FilterGraph::build({filename, srcTC, elapsedTC, rate, fileDate}, audioCount, proxyFormatFor(preset),
                              burnInEnabled, FFmpegLocator::overlayFontPath(), sourceSize);
}

std::optional<double> BurnInEngine::parseTimeSeconds(const QString& line)
{
    return ProgressParsing::parseTimeSeconds(line);
}

std::optional<double> BurnInEngine::parseSpeed(const QString& line)
{
    return ProgressParsing::parseSpeed(line);
}

EncodeResult BurnInEngine::runSinglePass(const QUrl& source, const ProbedMetadata& meta, const QUrl& finalOutput,
                                         const QUrl& tmpOutput, const QUuid& jobId, QualityPreset preset,
                                         bool burnInEnabled)
{
    const EncodeRequest request{source.toLocalFile(), meta, proxyFormatFor(preset), burnInEnabled};
    const EncodeResult result = SinglePassEncode::run(request, finalOutput.toLocalFile(), tmpOutput.toLocalFile(),
                                                      progressReporter(this, jobId), m_stop.get());
    waitForPostedReports();
    return result;
}

EncodeResult BurnInEngine::runChunked(const QUrl& source, const ProbedMetadata& meta, const QUrl& outDir,
                                      const QUrl& finalOutput, const QUuid& jobId, QualityPreset preset,
                                      bool burnInEnabled)
{
    const EncodeRequest request{source.toLocalFile(), meta, proxyFormatFor(preset), burnInEnabled};
    const EncodeResult result = ChunkedEncode::run(request, outDir.toLocalFile(), finalOutput.toLocalFile(),
                                                   chunkSeconds, progressReporter(this, jobId), m_stop.get());
    waitForPostedReports();
    return result;
}
