#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"

#include <QFileInfo>
#include <QSize>

namespace {

FilterGraph::BurnInValues burnInValues(const EncodeRequest& request, const QString& srcTC, const QString& elapsedTC)
{
    return {QFileInfo(request.sourcePath).fileName(), srcTC, elapsedTC, request.meta.rate, request.meta.fileDate};
}

} // namespace

QString EncodeRequest::originName() const
{
    return origin.isEmpty() ? QFileInfo(sourcePath).fileName() : origin;
}

EncoderArguments::EncodeInput EncodeRequest::wholeInput(const QString& srcTC, const QString& elapsedTC,
                                                        const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::build(burnInValues(*this, srcTC, elapsedTC), meta.audioCount, format, burnInEnabled, fontPath,
                               QSize(meta.width, meta.height)),
            meta.audioCount, format, originName()};
}

EncoderArguments::EncodeInput EncodeRequest::pictureInput(const QString& srcTC, const QString& elapsedTC,
                                                          const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::videoPart(burnInValues(*this, srcTC, elapsedTC), format, burnInEnabled, fontPath,
                                   QSize(meta.width, meta.height)),
            0, format, originName()};
}
