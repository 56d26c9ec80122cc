#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"

#include <QFileInfo>

namespace {

FilterGraph::BurnInValues burnInValues(const EncodeRequest& request, const QString& srcTC, const QString& elapsedTC)
{
    return {QFileInfo(request.sourcePath).fileName(), srcTC, elapsedTC, request.meta.rate, request.meta.fileDate};
}

} // namespace

EncoderArguments::EncodeInput EncodeRequest::wholeInput(const QString& srcTC, const QString& elapsedTC,
                                                        const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::build(burnInValues(*this, srcTC, elapsedTC), meta.audioCount, format, burnInEnabled, fontPath),
            meta.audioCount, format};
}

EncoderArguments::EncodeInput EncodeRequest::pictureInput(const QString& srcTC, const QString& elapsedTC,
                                                          const QString& fontPath) const
{
    return {sourcePath, FilterGraph::videoPart(burnInValues(*this, srcTC, elapsedTC), format, burnInEnabled, fontPath),
            0, format};
}
