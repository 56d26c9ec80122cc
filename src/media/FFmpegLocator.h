#pragma once

#include <QString>

// Finds ffmpeg and ffprobe in the program's resource folder,
// <folder of the executable>/../<libexec folder>/frameloom.
namespace FFmpegLocator {

QString ffmpegPath();
QString ffprobePath();
QString overlayFontPath();

// Tests point the media code at other tools (fakes, missing paths). An empty
// text returns that tool to the resource folder. The program never calls this.
void overrideToolPathsForTesting(const QString& ffmpeg, const QString& ffprobe);

} // namespace FFmpegLocator
