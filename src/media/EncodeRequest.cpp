/*
 * Turns one probed source into the filter text and settings from which EncoderArguments builds
 * ffmpeg's command lines. The whole and picture-only inputs share the same burn-in values, picture
 * times and tags, while the sound pass gets just a filter. Every method is const and works from
 * the request's fields, so they may be called in any order.
 */
#include "media/EncodeRequest.h"

#include "media/FilterGraph.h"
#include "media/TrackTimescale.h"
#include "media/TimecodeRate.h"

#include <QFileInfo>
#include <QSize>

#include <algorithm>

namespace {

FilterGraph::BurnInValues burnInValues(const EncodeRequest& request, double elapsedOffset)
{
    return {QFileInfo(request.sourcePath).fileName(), request.meta.tc, elapsedOffset,
            TimecodeRate::of(request.meta), request.meta.fileDate};
}

// A run that does not keep the source's times sees them from the container's
// start, as the probe measures them.
FilterGraph::SourceStreams streams(const ProbedMetadata& meta, double soundStart)
{
    return {meta.videoStream, QSize(meta.width, meta.height), meta.audioCount, soundStart};
}

} // namespace

QString EncodeRequest::originName() const
{
    return origin.isEmpty() ? QFileInfo(sourcePath).fileName() : origin;
}

EncoderArguments::EncodeInput EncodeRequest::wholeInput(double elapsedOffset, const QString& fontPath) const
{
    // Filled by position: the order must follow EncodeInput's fields, several of which are QString
    // and would swap unnoticed.
    return {sourcePath,
            FilterGraph::build(burnInValues(*this, elapsedOffset), streams(meta, meta.audioStart), format,
                               burnInEnabled, fontPath),
            meta.audioCount, format, originName(), pictureTimes(), madeWith, threads};
}

EncoderArguments::EncodeInput EncodeRequest::pictureInput(double elapsedOffset, const QString& fontPath) const
{
    // The audio count is 0 because singlePass maps [a] from 1 upwards.
    return {sourcePath,
            FilterGraph::videoPart(burnInValues(*this, elapsedOffset), streams(meta, meta.audioStart), format,
                                   burnInEnabled, fontPath),
            0, format, originName(), pictureTimes(), madeWith, threads};
}

QString EncodeRequest::soundFilter() const
{
    // With -copyts times include the container's start: 10 s plus a sound at 0.5 s gives 10.5.
    return FilterGraph::audioPart(streams(meta, meta.containerStart + meta.audioStart));
}

EncoderArguments::PictureTimes EncodeRequest::pictureTimes() const
{
    // The longer duration counts: 10.0 and 10.4 give 10.4.
    const double seconds = std::max(meta.duration, meta.videoDuration);
    return {meta.videoTimeBase, TrackTimescale::forProxy(meta.videoTimeBase, meta.rate, seconds)};
}
