#pragma once

#include <QList>
#include <QString>

#include <optional>

// Small sources of the kinds cameras and phones write, made with ffmpeg for
// tests that check a proxy frame by frame and its sound against its picture.
namespace CameraSources {

// One kind, each with what makes it hard to cut frame-exactly: "h264 open
// GOP, keyframe one after a boundary", "h264 intra refresh", "hevc x265
// defaults, 23.976", "mpeg-2 long GOP in MOV" (or "in MXF"), "vfr phone
// file, turned", "vfr with an edit list", "closed GOP 59.94", "intra 29.97";
// short phone clips with sound and jittered frame times on the track's own
// timescale: "iphone clip with sound, 1/600", "android clip with sound,
// dropped frames, 1/90000", "hevc phone clip with sound, 1/600", "60 fps
// phone clip with sound, 1/600"; and such a clip with another video stream
// before its picture: "one-frame thumbnail before the picture", "small
// preview track before the picture", "still picture track before the
// picture, in mkv". Each frame's number is drawn large in the picture. False
// when ffmpeg failed or the kind is unknown.
bool make(const QString& kind, const QString& path);

// A flash of white and a beep together every 2 s, from 1 s, on a 29.97
// picture; the sound starts soundLate seconds after the picture (before it
// when negative), and both start at streamStart. With secondTrackLate, a
// second sound track starts that many seconds after the picture and beeps
// 1.5 s into its own time, then every 2 s.
bool makeFlashAndBeep(const QString& path, double soundLate, double streamStart, const QString& audioCodec,
                      std::optional<double> secondTrackLate = std::nullopt);

// When each flash begins, or each silence of the given sound track ends
// (each beep, then the end of the stream), in the file's own times.
QList<double> onsets(const QString& path, bool ofSound, int soundTrack = 0);

} // namespace CameraSources
