#pragma once

#include <cmath>

// The proportions of the overlay's monospaced font, DejaVu Sans Mono, in its
// design units: the block's layout is worked out from them without opening
// the font. A test holds them against the font file.
namespace OverlayFontMetrics {

constexpr int unitsPerEm = 2048;
// Every glyph's advance. Hinted, it rounds to whole pixels at every size.
constexpr int advance = 1233;
// Top of the digits and the round capitals (O, C, S), overshoot included.
constexpr int capTop = 1520;
// Top of the tallest lower-case letters (l).
constexpr int ascender = 1567;
// Bottom of the lowest glyph (_), and of the round letters' overshoot.
constexpr int descender = 483;
constexpr int overshoot = 29;

// A length in design units at a type size, in pixels: rounded to the nearest,
// or up where a box must hold the ink.
inline int pixels(int units, int size, bool roundUp)
{
    const double exact = double(units) * size / unitsPerEm;
    return roundUp ? int(std::ceil(exact)) : int(std::lround(exact));
}

// The width drawtext gives a text of this many characters.
inline int textWidth(int size, int characters)
{
    return pixels(advance, size, false) * characters;
}

} // namespace OverlayFontMetrics
