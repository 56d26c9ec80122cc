#pragma once

#include <QString>

#include <memory>
#include <string_view>

// What a font file holds and how wide drawtext draws a text in it, read with
// FreeType exactly as drawtext does. Each instance opens its own fonts; use
// one per thread.
class GlyphMetrics {
public:
    GlyphMetrics();
    ~GlyphMetrics();
    GlyphMetrics(const GlyphMetrics&) = delete;
    GlyphMetrics& operator=(const GlyphMetrics&) = delete;

    // The font's first face has a glyph for the code point and can be drawn
    // at any size.
    bool covers(const QString& fontPath, char32_t c);
    // The width drawtext gives the text at this pixel size; 0 for a font it
    // cannot use.
    int width(const QString& fontPath, int size, std::u32string_view text);

private:
    struct Faces;
    std::unique_ptr<Faces> m_faces;
};
