/*
 * Chooses fonts greedily: a set of still missing characters starts with all those asked for, and
 * fontconfig's sorted list is walked once. Each font taken shrinks the set, and the walk ends when
 * the set or the list is used up.
 */
#include "media/FontFallback.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace FontFallback {

namespace {

template <typename T, void (*destroy)(T*)>
struct Destroyer {
    void operator()(T* object) const { destroy(object); }
};
using Pattern = std::unique_ptr<FcPattern, Destroyer<FcPattern, FcPatternDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Destroyer<FcCharSet, FcCharSetDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Destroyer<FcFontSet, FcFontSetDestroy>>;

// The starting values decide for a property the font does not state: no index counts as the first
// face, no outline entry refuses the font, and no colour entry lets it pass.
bool drawableByDrawtext(const FcPattern* font)
{
    int index = 0;
    FcBool outline = FcFalse;
    FcBool colour = FcFalse;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(font, FC_COLOR, 0, &colour);
    return index == 0 && outline && !colour;
}

} // namespace

QStringList fontsFor(const std::u32string& codePoints)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { FcInit(); });

    CharSet missing(FcCharSetCreate());
    for (const char32_t c : codePoints)
        FcCharSetAddChar(missing.get(), c);
    if (FcCharSetCount(missing.get()) == 0)
        return {};

    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace")));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, missing.get());
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultMatch;
    // FcFalse keeps the list untrimmed. Trimming would drop fonts whose characters an earlier font
    // also holds, even when that earlier font is refused below.
    const FontSet sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return {};

    QStringList fonts;
    for (int i = 0; i < sorted->nfont && FcCharSetCount(missing.get()) > 0; ++i) {
        const FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* held = nullptr;
        if (!drawableByDrawtext(font) || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetCharSet(font, FC_CHARSET, 0, &held) != FcResultMatch
            || FcCharSetIntersectCount(missing.get(), held) == 0) {
            continue;
        }
        fonts.append(QString::fromUtf8(reinterpret_cast<const char*>(file)));
        // Subtract builds a new set before reset frees the old one. With A, B and C missing, a
        // font holding A and B leaves C, so a later font with only A is skipped.
        missing.reset(FcCharSetSubtract(missing.get(), held));
    }
    return fonts;
}

} // namespace FontFallback
