/*
 * Prepares text for a renderer that draws code points strictly left to right. visible() composes
 * the text, then swaps control characters for printable marks, one code point for one.
 * visualOrder() takes a single line through FriBidi, which shapes and reorders it in place, and
 * afterwards drops what has no glyph. The two share no state.
 */
#include "media/DrawnText.h"

#include <QList>

#include <fribidi.h>

#include <vector>

namespace DrawnText {

namespace {

char32_t visibleMark(char32_t c)
{
    // The breaks and the tab get arrows that the overlay font holds.
    if (c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
        return 0x21b5;
    if (c == '\t')
        return 0x21e5;
    // Tab, line feed and carriage return have returned above, so this offset only reaches the
    // other controls: escape, 0x1b, becomes 0x241b.
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7f)
        return 0x2421;
    if (c >= 0x80 && c <= 0x9f)
        return 0xfffd;
    return c;
}

// Characters without a glyph of their own, which drawtext would draw as boxes.
bool invisible(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format || (c >= 0xfe00 && c <= 0xfe0f)
        || (c >= 0xe0100 && c <= 0xe01ef) || c == 0x034f || (c >= 0x180b && c <= 0x180f) || c == FRIBIDI_CHAR_FILL;
}

} // namespace

QString visible(const QString& text)
{
    QList<uint> codePoints = text.normalized(QString::NormalizationForm_C).toUcs4();
    for (uint& c : codePoints)
        c = visibleMark(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size());
}

std::u32string visualOrder(const QString& line)
{
    // Whole code points, not UTF-16 units, so a surrogate pair takes one slot and all the arrays
    // below share one index.
    const QList<uint> logical = line.toUcs4();
    std::vector<FriBidiChar> text(logical.begin(), logical.end());
    const auto length = FriBidiStrIndex(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiArabicProp> joining(text.size());

    fribidi_get_bidi_types(text.data(), length, types.data());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    // A neutral start lets FriBidi settle the direction from the text and write it back here for
    // the reordering.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    // Fails only when out of memory; the text then stays in logical order.
    if (length > 0
        && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data())) {
        constexpr FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
        fribidi_get_joining_types(text.data(), length, joining.data());
        fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
        fribidi_shape(flags, levels.data(), length, joining.data(), text.data());
        // Shaping has already rewritten text, so a failed reorder restores the untouched copy.
        if (!fribidi_reorder_line(flags, types.data(), length, 0, direction, levels.data(), text.data(), nullptr))
            text.assign(logical.begin(), logical.end());
    }

    std::u32string visual;
    visual.reserve(text.size());
    for (const FriBidiChar c : text) {
        // Filtered only after the passes above, since joiners and direction marks steer them and
        // shaping leaves a fill character where two letters merged into one.
        if (!invisible(c))
            visual.push_back(c);
    }
    return visual;
}

} // namespace DrawnText
