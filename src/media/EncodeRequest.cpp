#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"
#include "media/TimecodeRate.h"

#include <QFileInfo>
#include <QSize>

namespace {

FilterGraph::BurnInValues burnInValues(const EncodeRequest& request, double elapsedOffset)
{
    return {QFileInfo(request.sourcePath).fileName(), request.meta.tc, elapsedOffset,
            TimecodeRate::of(request.meta), request.meta.fileDate};
}

} // namespace

QString EncodeRequest::originName() const
{
    return origin.isEmpty() ? QFileInfo(sourcePath).fileName() : origin;
}

EncoderArguments::EncodeInput EncodeRequest::wholeInput(double elapsedOffset, const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::build(burnInValues(*this, elapsedOffset), meta.audioCount, format, burnInEnabled, fontPath,
                               QSize(meta.width, meta.height)),
            meta.audioCount, format, originName()};
}

EncoderArguments::EncodeInput EncodeRequest::pictureInput(double elapsedOffset, const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::videoPart(burnInValues(*this, elapsedOffset), format, burnInEnabled, fontPath,
                                   QSize(meta.width, meta.height)),
            0, format, originName()};
}
