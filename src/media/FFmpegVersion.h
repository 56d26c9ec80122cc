#pragma once

#include <QString>

// The version line of the program's own ffmpeg, for the diagnostics report.
namespace FFmpegVersion {

// Runs "ffmpeg -version" and waits for it. Only its standard output counts,
// whatever its exit status; "unavailable" when it cannot start or prints
// nothing.
QString versionLine();

// What "ffmpeg -L" prints: the licence of this very build, which depends on
// how it was configured. Empty when it cannot start.
QString licenceText();

// The first non-empty line of a tool's standard output, or "unavailable".
QString firstLine(const QString& stdoutText);

} // namespace FFmpegVersion
