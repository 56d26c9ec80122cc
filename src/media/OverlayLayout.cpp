/*
 * Turns a frame size, a style and the counter and date texts into pixel positions, type sizes and
 * backing boxes, using font proportions alone. The work is a loop in place(): each pass builds a
 * whole block from the current sizes, and a pass that fails a fit test lowers sizes and starts
 * over. Horizontal positions come first, since boxes need them; stack() then sets baselines from
 * top to bottom, and the labels copy those of their counters. The name gets a place and its widest
 * box but no text.
 */
#include "media/OverlayLayout.h"

#include "media/OverlayFontMetrics.h"

#include <algorithm>
#include <cmath>

QList<OverlayLine> OverlayBlock::lines() const
{
    return {name, sourceLabel, sourceCounter, elapsedLabel, elapsedCounter, date};
}

namespace OverlayLayout {

namespace {

const QString sourceLabelText = QStringLiteral("SOURCE TC");
const QString elapsedLabelText = QStringLiteral("CLIP ELAPSED");
const QChar ellipsis(0x2026);

// Guards the rounding of positions that come out whole in exact arithmetic.
constexpr double epsilon = 1e-6;

int floorOf(double value)
{
    return int(std::floor(value + epsilon));
}

// Counts code points, not UTF-16 units, so a character stored as a surrogate pair takes one
// advance, not two.
int characters(const QString& text)
{
    return int(text.toUcs4().size());
}

int monoWidth(const QString& text, int size)
{
    return OverlayFontMetrics::textWidth(size, characters(text));
}

// Space between a line's ink and the edge of its box: never less than the
// glyphs' border, so the box holds it.
int padding(int size, int borderWidth)
{
    return std::max({borderWidth, int(std::lround(size * 0.12)), 1});
}

// With a divisor of 20, a shorter side of 1080 gives 54, while 200 would give 10 and is raised to
// 12. Only the shrinking in place() goes below that minimum.
int naturalSize(const OverlayLineStyle& line, int shorterSide)
{
    return std::max(minimumSize, int(std::lround(shorterSide / line.sizeDivisor)));
}

struct Sizes {
    int name;
    int sourceRow;
    int elapsedRow;
    int date;

    void shrinkAll()
    {
        for (int* size : {&name, &sourceRow, &elapsedRow, &date})
            *size = std::max(1, *size - 1);
    }
    bool smallest() const { return std::max({name, sourceRow, elapsedRow, date}) == 1; }
};

struct Frame {
    int width;
    int height;
    // The width that horizontal fractions are taken of.
    double layoutWidth;
};

// Baseline and box stay empty here; stack() or the label loop in place() fills them in.
OverlayLine line(const QString& text, int left, int size, const OverlayLineStyle& style, bool descends)
{
    return {text, left, 0, size, style.borderWidth, descends, QRect()};
}

// The baseline must be set first. The width is passed in because the name line has no text to
// measure yet.
void setBacking(OverlayLine& line, int width)
{
    line.backing = backing(line.left, width, line.baseline, line.size, line.borderWidth, line.descends);
}

struct Row {
    OverlayLine* line;
    double top;
    int width;
};

// Baselines from the style's positions, each moved down as far as it takes
// to keep its box clear of the one above (and of the frame's top edge).
void stack(const QList<Row>& rows, int shorterSide)
{
    int clearBelow = 0;
    // Rows must come in top to bottom order, as each one is pushed below the box before it.
    for (const Row& row : rows) {
        OverlayLine& line = *row.line;
        const int above = OverlayFontMetrics::pixels(OverlayFontMetrics::ascender, line.size, true)
            + padding(line.size, line.borderWidth);
        const int fromStyle =
            floorOf(row.top * shorterSide) + OverlayFontMetrics::pixels(OverlayFontMetrics::capTop, line.size, false);
        line.baseline = std::max(fromStyle, clearBelow + above);
        setBacking(line, row.width);
        // QRect's bottom() is the last row inside the box, so the next box may touch this one but
        // not overlap it.
        clearBelow = line.backing.bottom() + 1;
    }
}

} // namespace

// For left 100, width 200, baseline 94, size 54, border 2 and no descenders, the padding is 6,
// with 42 pixels above the baseline and 1 below: the box starts at (94, 46) and measures 212 by
// 55.
QRect backing(int left, int width, int baseline, int size, int borderWidth, bool descends)
{
    const int pad = padding(size, borderWidth);
    const int above = OverlayFontMetrics::pixels(OverlayFontMetrics::ascender, size, true);
    const int below = OverlayFontMetrics::pixels(
        descends ? OverlayFontMetrics::descender : OverlayFontMetrics::overshoot, size, true);
    return QRect(left - pad, baseline - above - pad, width + 2 * pad, above + below + 2 * pad);
}

QString cutToWidth(const QString& text, int size, int width)
{
    const QList<uint> codePoints = text.toUcs4();
    const int advance = OverlayFontMetrics::textWidth(size, 1);
    if (advance * codePoints.size() <= width)
        return text;
    // One place is given up for the ellipsis. At size 20 an advance is 12 pixels, so a width of
    // 100 holds 8 characters: 7 kept and the ellipsis.
    const qsizetype kept = std::max<qsizetype>(0, width / std::max(advance, 1) - 1);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), kept) + ellipsis;
}

OverlayBlock place(const QSize& frameSize, const OverlayStyle& style, const QString& sourceCounter,
                   const QString& elapsedCounter, const QString& dateLine)
{
    // At least 1, which also keeps the lower bound of the clamp below its upper one, as std::clamp
    // requires.
    const int shorterSide = std::max(1, std::min(frameSize.width(), frameSize.height()));
    // A 1080x1920 frame gets a layout width of 1440, wider than the frame itself; this is why
    // positions below are measured back from the right edge.
    const Frame frame{frameSize.width(), frameSize.height(),
                      std::clamp(double(frameSize.width()), shorterSide * 4.0 / 3.0, shorterSide * 16.0 / 9.0)};
    Sizes sizes{naturalSize(style.name, shorterSide), naturalSize(style.sourceRow, shorterSide),
                naturalSize(style.elapsedRow, shorterSide), naturalSize(style.date, shorterSide)};

    for (;;) {
        OverlayBlock block;
        // The right-aligned lines keep their boxes inside the frame even where the margin is thinner.
        const int widestPad = std::max({padding(sizes.name, style.name.borderWidth),
                                        padding(sizes.sourceRow, style.sourceRow.borderWidth),
                                        padding(sizes.elapsedRow, style.elapsedRow.borderWidth),
                                        padding(sizes.date, style.date.borderWidth)});
        block.right = floorOf(frame.width - std::max(style.margin * frame.layoutWidth, double(widestPad)));
        // The same space is kept on the left as on the right, so a box starting here has room for
        // its padding too.
        const int leftLimit = frame.width - block.right;

        block.name = line(QString(), leftLimit, sizes.name, style.name, true);
        // Follows the name's size once that drops below the usual minimum; otherwise the fitting
        // loop in NameLine would have no size to try.
        block.nameMinimumSize = std::min(minimumSize, sizes.name);

        // Each label starts at its place unless that would crowd its counter.
        bool rowTooWide = false;
        const auto placeRow = [&](OverlayLine& label, OverlayLine& counter, const QString& labelText,
                                  const QString& counterText, double labelLeft, const OverlayLineStyle& rowStyle,
                                  int& size) {
            counter = line(counterText, block.right - monoWidth(counterText, size), size, rowStyle, false);
            // Room for the right padding of the label's box and the left padding of the counter's,
            // plus one free pixel between them.
            const int gap = 2 * padding(size, rowStyle.borderWidth) + 1;
            // With a label at 0.5 on that 1080x1920 frame: 1080 - 0.5 * 1440 = 360.
            const int fromStyle = floorOf(frame.width - (1.0 - labelLeft) * frame.layoutWidth);
            label = line(labelText, std::min(fromStyle, counter.left - gap - monoWidth(labelText, size)), size,
                         rowStyle, false);
            // size refers to the row's entry in sizes, so the decrement lasts into the next pass.
            // At size 1 the row is accepted as it is, which lets the loop end.
            if (label.left < leftLimit && size > 1) {
                --size;
                rowTooWide = true;
            }
        };
        placeRow(block.sourceLabel, block.sourceCounter, sourceLabelText, sourceCounter, style.sourceLabelLeft,
                 style.sourceRow, sizes.sourceRow);
        placeRow(block.elapsedLabel, block.elapsedCounter, elapsedLabelText, elapsedCounter, style.elapsedLabelLeft,
                 style.elapsedRow, sizes.elapsedRow);
        // Checked after both rows, so one pass can shrink each of them; the half-built block is
        // dropped.
        if (rowTooWide)
            continue;

        const QString date = cutToWidth(dateLine, sizes.date, block.right - leftLimit);
        block.date = line(date, block.right - monoWidth(date, sizes.date), sizes.date, style.date, false);

        stack({{&block.name, style.name.top, block.right - leftLimit},
               {&block.sourceCounter, style.sourceRow.top, monoWidth(sourceCounter, sizes.sourceRow)},
               {&block.elapsedCounter, style.elapsedRow.top, monoWidth(elapsedCounter, sizes.elapsedRow)},
               {&block.date, style.date.top, monoWidth(date, sizes.date)}},
              shorterSide);
        for (auto [label, counter] : {std::pair{&block.sourceLabel, &block.sourceCounter},
                                      std::pair{&block.elapsedLabel, &block.elapsedCounter}}) {
            // A label shares its counter's size, style and baseline, so their boxes have the same
            // top and height.
            label->baseline = counter->baseline;
            setBacking(*label, monoWidth(label->text, label->size));
        }

        // The date is stacked last, so its box is the lowest and stands for the whole block. If it
        // still sticks out with every size at 1, the block is returned anyway.
        if (block.date.backing.bottom() < frame.height || sizes.smallest())
            return block;
        sizes.shrinkAll();
    }
}

} // namespace OverlayLayout
