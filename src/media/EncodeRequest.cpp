/*
 * Turns a request into the encoder's input. Both builders take their burn-in values from one
 * helper, so the overlay of a chunk and of a single pass differ only by the start timecode and
 * offset the caller passes in.
 */
#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"

#include <QFileInfo>
#include <QSize>

namespace {

FilterGraph::BurnInValues burnInValues(const EncodeRequest& request, const QString& srcTC, double elapsedOffset)
{
    // The name comes from sourcePath even when origin is set: origin changes the tag, not these
    // values.
    return {QFileInfo(request.sourcePath).fileName(), srcTC, elapsedOffset, request.meta.rate, request.meta.fileDate};
}

} // namespace

QString EncodeRequest::originName() const
{
    return origin.isEmpty() ? QFileInfo(sourcePath).fileName() : origin;
}

EncoderArguments::EncodeInput EncodeRequest::wholeInput(const QString& srcTC, double elapsedOffset,
                                                        const QString& fontPath) const
{
    return {sourcePath,
            FilterGraph::build(burnInValues(*this, srcTC, elapsedOffset), meta.audioCount, format, burnInEnabled,
                               fontPath, QSize(meta.width, meta.height)),
            meta.audioCount, format, originName()};
}

EncoderArguments::EncodeInput EncodeRequest::pictureInput(const QString& srcTC, double elapsedOffset,
                                                          const QString& fontPath) const
{
    // The audio count is 0 even for a source with sound, because this filter has only the picture
    // part.
    return {sourcePath,
            FilterGraph::videoPart(burnInValues(*this, srcTC, elapsedOffset), format, burnInEnabled, fontPath,
                                   QSize(meta.width, meta.height)),
            0, format, originName()};
}
