/*
 * Forwards the engine's media calls to the helpers in media/, turning the engine's arguments into
 * what each helper takes. Nothing is kept between calls, so probing a source and asking why that
 * probe failed are two separate reads of the file.
 */
#include "engine/BurnInEngine.h"

#include "engine/PresetFormat.h"
#include "media/FFmpegLocator.h"
#include "media/FilterGraph.h"
#include "media/MetadataProbe.h"
#include "media/ProgressParsing.h"

// The media operations of the engine: the work is done in media/.

std::optional<ProbedMetadata> BurnInEngine::probe(const QUrl& source)
{
    // Not const, so that the metadata can be moved out instead of copied. A Failure becomes an
    // empty optional here, and its detail is lost to the caller.
    MetadataProbe::Result result = MetadataProbe::probe(source.toLocalFile());
    if (ProbedMetadata* meta = std::get_if<ProbedMetadata>(&result))
        return std::move(*meta);
    return std::nullopt;
}

QString BurnInEngine::probeFailureDetail(const QUrl& source)
{
    const MetadataProbe::Result result = MetadataProbe::probe(source.toLocalFile());
    if (const Failure* failure = std::get_if<Failure>(&result))
        return failure->detail;
    // Reached when this second probe succeeds, for instance because the file became readable after
    // the first one failed.
    return QStringLiteral("The metadata of %1 could be read when asked again.").arg(source.toLocalFile());
}

QString BurnInEngine::buildFilter(const QString& filename, const QString& srcTC, double elapsedOffset,
                                  const FrameRate& rate, qint64 audioCount, const QString& fileDate,
                                  QualityPreset preset, bool burnInEnabled, const QSize& sourceSize)
{
    const FilterGraph::SourceStreams streams{0, sourceSize, audioCount, 0.0};
    return FilterGraph::build({filename, srcTC, elapsedOffset, rate, fileDate}, streams, proxyFormatFor(preset),
                              burnInEnabled, FFmpegLocator::overlayFontPath());
}

std::optional<double> BurnInEngine::parseTimeSeconds(const QString& line)
{
    return ProgressParsing::parseTimeSeconds(line);
}

std::optional<double> BurnInEngine::parseSpeed(const QString& line)
{
    return ProgressParsing::parseSpeed(line);
}
