#pragma once

#include <QJsonArray>
#include <QJsonObject>

// Which of a file's video streams is its picture, from ffprobe's stream
// list. Phones, cameras and editors write other video streams beside it:
// cover art (an attached picture), a one-frame thumbnail, a small preview
// track, often before the picture itself. Pure.
namespace PictureStream {

// Never cover art; among the rest a moving stream before a still, then the
// longest (streams within a second of the longest count as long), then the
// largest frame, then the one marked default, then the first. Empty when
// the file has no video stream but cover art.
QJsonObject choose(const QJsonArray& streams);

// The chosen stream's place among the file's video streams, as ffmpeg's
// "v:N" counts them (cover art included).
qint64 placeAmongVideo(const QJsonArray& streams, const QJsonObject& chosen);

} // namespace PictureStream
