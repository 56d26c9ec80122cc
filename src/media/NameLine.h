#pragma once

#include "media/OverlayLayout.h"

#include <QList>
#include <QString>

// A stretch of the drawn name in one font, in drawing order.
struct NameRun {
    QString fontPath;
    // Its code points left to right, as drawtext is to draw them unshaped.
    QString text;
    int left;
    int width;
};

struct FittedName {
    int size = 0;
    // The name as shown, in reading order: control characters made visible,
    // shortened when it did not fit.
    QString text;
    QList<NameRun> runs;
    int width = 0;
};

// The file name line of the block: drawn with the overlay font where it
// holds every character, else with the installed fonts that do; made to fit
// between the block's left limit and its right edge, first with smaller type
// down to the readable minimum, then by cutting the middle out of it (an
// ellipsis between its start and its extension). Reads font files.
namespace NameLine {

FittedName fit(const QString& name, const OverlayBlock& block, const QString& overlayFontPath);

} // namespace NameLine
