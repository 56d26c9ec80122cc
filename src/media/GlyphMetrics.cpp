#include "media/GlyphMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

struct GlyphMetrics::Faces {
    FT_Library library = nullptr;
    // A font that cannot be opened or scaled is kept as nullptr.
    std::map<QString, FT_Face> opened;

    ~Faces()
    {
        for (const auto& [path, face] : opened) {
            if (face)
                FT_Done_Face(face);
        }
        if (library)
            FT_Done_FreeType(library);
    }

    // drawtext loads the first face of a font file and sizes it in pixels,
    // which a font of fixed bitmap sizes refuses.
    FT_Face face(const QString& path)
    {
        const auto known = opened.find(path);
        if (known != opened.end())
            return known->second;
        FT_Face loaded = nullptr;
        if (library && FT_New_Face(library, path.toLocal8Bit().constData(), 0, &loaded) == 0
            && (!FT_IS_SCALABLE(loaded) || FT_Set_Pixel_Sizes(loaded, 0, 16) != 0)) {
            FT_Done_Face(loaded);
            loaded = nullptr;
        }
        opened.emplace(path, loaded);
        return loaded;
    }
};

GlyphMetrics::GlyphMetrics()
    : m_faces(std::make_unique<Faces>())
{
    if (FT_Init_FreeType(&m_faces->library) != 0)
        m_faces->library = nullptr;
}

GlyphMetrics::~GlyphMetrics() = default;

bool GlyphMetrics::covers(const QString& fontPath, char32_t c)
{
    const FT_Face face = m_faces->face(fontPath);
    return face && FT_Get_Char_Index(face, c) != 0;
}

int GlyphMetrics::width(const QString& fontPath, int size, std::u32string_view text)
{
    const FT_Face face = m_faces->face(fontPath);
    if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0)
        return 0;
    FT_Pos width = 0;
    char32_t previous = 0;
    for (const char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
            continue;
        // ffmpeg 5.1's drawtext asks for kerning by character codes where
        // FreeType expects glyph indices; measure what it really draws.
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kerning{0, 0};
            FT_Get_Kerning(face, previous, c, FT_KERNING_DEFAULT, &kerning);
            width += kerning.x >> 6;
        }
        width += face->glyph->advance.x >> 6;
        previous = c;
    }
    return int(width);
}
