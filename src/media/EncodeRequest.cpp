#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"
#include "media/ProcessRunner.h"

#include <QFileInfo>
#include <QSize>

EncoderArguments::EncodeInput EncodeRequest::encodeInput(const QString& srcTC, const QString& elapsedTC) const
{
    const FilterGraph::BurnInValues values{QFileInfo(sourcePath).fileName(), srcTC, elapsedTC, meta.rate,
                                           meta.fileDate};
    return {sourcePath,
            FilterGraph::build(values, meta.audioCount, format, burnInEnabled, FFmpegLocator::overlayFontPath(),
                               QSize(meta.width, meta.height)),
            meta.audioCount, format};
}
