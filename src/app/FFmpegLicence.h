#pragma once

#include <QString>

// The About window's licence line, for the FFmpeg build the program runs.
namespace FFmpegLicence {

// From what "ffmpeg -L" printed: "Uses FFmpeg, licensed under GPL 2+." for a
// build configured with --enable-gpl (as Debian's is), "... LGPL 2.1+." for a
// plain one, the version 3 variants, a note for a build with non-free parts,
// and one for no output at all.
QString noticeText(const QString& licenceText);

} // namespace FFmpegLicence
