#include "engine/BurnInEngine.h"

#include "engine/PresetFormat.h"
#include "media/FFmpegLocator.h"
#include "media/FilterGraph.h"
#include "media/ProgressParsing.h"

// The media operations of the engine: the work is done in media/.

MetadataProbe::Result BurnInEngine::probe(const QUrl& source)
{
    return MetadataProbe::probe(source.toLocalFile());
}

QString BurnInEngine::buildFilter(const QString& filename, const QString& srcTC, double elapsedOffset,
                                  const QString& rate, qint64 audioCount, const QString& fileDate,
                                  QualityPreset preset, bool burnInEnabled, const QSize& sourceSize)
{
    return FilterGraph::build({filename, srcTC, elapsedOffset, rate, fileDate}, audioCount, proxyFormatFor(preset),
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
