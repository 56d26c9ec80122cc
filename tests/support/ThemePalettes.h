#pragma once

#include <QPalette>

// Palettes of real desktop themes, for tests and screenshots.
namespace ThemePalettes {

// Near-black windows and a dark blue selection colour, as common dark desktop
// themes have them: the worst case for text in the accent colour.
QPalette dark();

} // namespace ThemePalettes
