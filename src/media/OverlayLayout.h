#pragma once

#include "media/OverlayStyle.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// One line of the burned-in block, in the proxy's pixels.
struct OverlayLine {
    QString text;
    // Where drawtext starts the text, and the baseline it stands on.
    int left = 0;
    int baseline = 0;
    int size = 0;
    int borderWidth = 0;
    // The line may hold letters that reach below the baseline.
    bool descends = false;
    // The dark box behind the line; it holds the glyphs and their border.
    QRect backing;
};

struct OverlayBlock {
    // The file name's place: its text is fitted later (see NameLine), ending
    // at right and starting no further left than name.left; name.size is the
    // size it gets when it fits, and name.backing the widest box it may get.
    OverlayLine name;
    int nameMinimumSize = 0;
    // Where the name, the counters and the date end.
    int right = 0;
    OverlayLine sourceLabel;
    OverlayLine sourceCounter;
    OverlayLine elapsedLabel;
    OverlayLine elapsedCounter;
    OverlayLine date;

    // All six, top to bottom and left to right.
    QList<OverlayLine> lines() const;
};

// Where the lines of the block go on a proxy frame. Pure.
//
// Type sizes and vertical positions follow the frame's shorter side;
// horizontal ones follow the layout width: the frame's width, but no less than
// a 4:3 frame's and no more than a 16:9 frame's of the same shorter side. So
// landscape proxies between 4:3 and 16:9 look as they always did, and any other
// frame gets the block of the nearest of the two, scaled to its shorter side.
// Every line is at least minimumSize pixels tall; lines that would overlap or
// leave the frame are moved or, on frames too small to hold the block at that
// size (under about 180 pixels wide), made smaller.
namespace OverlayLayout {

constexpr int minimumSize = 12;

OverlayBlock place(const QSize& frame, const OverlayStyle& style, const QString& sourceCounter,
                   const QString& elapsedCounter, const QString& dateLine);

// The box behind a line of this width whose text starts at left.
QRect backing(int left, int width, int baseline, int size, int borderWidth, bool descends);

// The first characters of text, followed by an ellipsis, that fit into width
// at size in the overlay font; text itself when it fits.
QString cutToWidth(const QString& text, int size, int width);

} // namespace OverlayLayout
