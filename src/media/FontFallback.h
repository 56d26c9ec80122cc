#pragma once

#include <QStringList>

#include <string>

// The machine's fonts for characters the overlay font lacks, found through
// fontconfig. Reads the font configuration; safe on any thread.
namespace FontFallback {

// Font files that together hold as many of the code points as the installed
// fonts can, best first: fontconfig's order for a monospaced font holding
// them, keeping only fonts that drawtext can draw with (scalable outlines
// without colour, each the first face of its file, which is the one drawtext
// loads) and that hold one of the code points no font before them holds.
QStringList fontsFor(const std::u32string& codePoints);

} // namespace FontFallback
