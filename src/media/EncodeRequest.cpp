#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"
#include "media/ProcessRunner.h"

#include <QFileInfo>

EncoderArguments::EncodeInput EncodeRequest::encodeInput(const QString& srcTC, const QString& elapsedTC) const
{
    const FilterGraph::BurnInValues values{QFileInfo(sourcePath).fileName(), srcTC, elapsedTC, meta.rate,
                                           meta.fileDate};
    return {sourcePath,
            FilterGraph::build(values, meta.audioCount, format, burnInEnabled, FFmpegLocator::overlayFontPath()),
            meta.audioCount, format};
}
