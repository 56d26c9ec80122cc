#include "media/NameLine.h"

#include "media/DrawnText.h"
#include "media/FontFallback.h"
#include "media/GlyphMetrics.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace NameLine {

namespace {

constexpr char32_t ellipsis = 0x2026;
constexpr char32_t replacement = 0xfffd;

QString fromCodePoints(std::u32string_view codePoints)
{
    return QString::fromUcs4(codePoints.data(), codePoints.size());
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Whole user-perceived characters, so that a cut never splits one.
QStringList graphemes(const QString& text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        pieces.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return pieces;
}

// Lays out texts made of the name's characters in the fonts that hold them.
class Typesetter {
public:
    Typesetter(const QString& overlayFont, const QString& text)
        : m_fonts{overlayFont}
    {
        std::u32string wanted = DrawnText::visualOrder(text);
        wanted += ellipsis;
        wanted += replacement;
        std::u32string missing;
        for (const char32_t c : wanted) {
            if (!m_metrics.covers(overlayFont, c))
                missing += c;
        }
        m_fonts += FontFallback::fontsFor(missing);
    }

    // One font for the whole text when one holds all of it; otherwise each
    // letter, digit and mark in the first font that holds it, and spaces,
    // punctuation and symbols in the font before them where it can.
    QList<NameRun> runs(const QString& text, int size)
    {
        const std::u32string visual = drawable(DrawnText::visualOrder(text));
        if (visual.empty())
            return {};
        for (const QString& font : m_fonts) {
            if (coversAll(font, visual))
                return {run(font, visual, size)};
        }
        QList<NameRun> runs;
        qsizetype start = 0;
        while (start < qsizetype(visual.size())) {
            const QString& font = firstHolding(visual[start]);
            qsizetype end = start + 1;
            while (end < qsizetype(visual.size()) && m_metrics.covers(font, visual[end])
                   && (!isWordCharacter(visual[end]) || firstHolding(visual[end]) == font))
                ++end;
            runs.append(run(font, std::u32string_view(visual).substr(start, end - start), size));
            start = end;
        }
        return runs;
    }

private:
    // Characters that no font holds become the replacement character.
    std::u32string drawable(std::u32string visual)
    {
        for (char32_t& c : visual) {
            if (!anyFontCovers(c))
                c = replacement;
        }
        return visual;
    }

    bool anyFontCovers(char32_t c)
    {
        for (const QString& font : m_fonts) {
            if (m_metrics.covers(font, c))
                return true;
        }
        return false;
    }

    NameRun run(const QString& font, std::u32string_view piece, int size)
    {
        return {font, fromCodePoints(piece), 0, m_metrics.width(font, size, piece)};
    }

    const QString& firstHolding(char32_t c)
    {
        for (const QString& font : m_fonts) {
            if (m_metrics.covers(font, c))
                return font;
        }
        return m_fonts.first();
    }

    bool coversAll(const QString& font, const std::u32string& visual)
    {
        for (const char32_t c : visual) {
            if (!m_metrics.covers(font, c))
                return false;
        }
        return true;
    }

    GlyphMetrics m_metrics;
    QStringList m_fonts;
};

int totalWidth(const QList<NameRun>& runs)
{
    int width = 0;
    for (const NameRun& run : runs)
        width += run.width;
    return width;
}

FittedName placed(const QString& text, int size, QList<NameRun> runs, int right)
{
    int left = right - totalWidth(runs);
    for (NameRun& run : runs) {
        run.left = left;
        left += run.width;
    }
    return {size, text, runs, totalWidth(runs)};
}

// The name's start, an ellipsis and its extension (from its last full stop,
// when that is not its first character), with as much of the start as fits.
std::optional<QString> shortened(const QStringList& pieces, Typesetter& typesetter, int size, int maxWidth)
{
    const qsizetype dot = pieces.lastIndexOf(QStringLiteral("."));
    const QString extension = dot > 0 ? pieces.mid(dot).join(QString()) : QString();
    const QStringList start = dot > 0 ? pieces.mid(0, dot) : pieces;
    for (const QString& end : {extension, QString()}) {
        const auto candidate = [&](qsizetype kept) {
            return start.mid(0, kept).join(QString()) + QChar(ellipsis) + end;
        };
        const auto fits = [&](qsizetype kept) {
            return totalWidth(typesetter.runs(candidate(kept), size)) <= maxWidth;
        };
        if (!fits(0))
            continue;
        // The most of the start that fits; widths grow with every character kept.
        qsizetype low = 0;
        qsizetype high = start.size() - 1;
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (fits(middle))
                low = middle;
            else
                high = middle - 1;
        }
        return candidate(low);
    }
    return std::nullopt;
}

} // namespace

FittedName fit(const QString& name, const OverlayBlock& block, const QString& overlayFontPath)
{
    const QString text = DrawnText::visible(name);
    const int maxWidth = block.right - block.name.left;
    Typesetter typesetter(overlayFontPath, text);
    for (int size = block.name.size; size >= block.nameMinimumSize; --size) {
        QList<NameRun> runs = typesetter.runs(text, size);
        if (totalWidth(runs) <= maxWidth)
            return placed(text, size, runs, block.right);
    }
    const int size = block.nameMinimumSize;
    const std::optional<QString> shorter = shortened(graphemes(text), typesetter, size, maxWidth);
    if (!shorter)
        return {size, QString(), {}, 0};
    return placed(*shorter, size, typesetter.runs(*shorter, size), block.right);
}

} // namespace NameLine
