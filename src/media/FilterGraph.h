#pragma once

#include "media/FrameRate.h"
#include "media/ProxyFormat.h"

#include <QSize>
#include <QString>

// The -filter_complex graph of every encoder run: scale to the proxy width,
// burn in the six text items when asked, and mix and normalise the audio.
// Outputs are labelled [v] and [a]. Fitting the file name to the frame reads
// font files and the font configuration; nothing else is read or written.
namespace FilterGraph {

// The values drawn onto the picture, as they come from outside the program.
struct BurnInValues {
    QString filename;
    // SOURCE TC on the source's first frame.
    QString srcTC;
    // Added to each frame's time as the filters see it, the time since the
    // source's first frame.
    double elapsedOffset;
    // The rate SOURCE TC counts at (TimecodeRate).
    FrameRate rate;
    QString fileDate;
};

// sourceSize is the source's displayed frame (empty when unknown); fontPath
// names the overlay's monospaced font.
QString build(const BurnInValues& values, qint64 audioCount, const ProxyFormat& format, bool burnInEnabled,
              const QString& fontPath, const QSize& sourceSize);
// The picture half of the graph alone, ending in [v].
QString videoPart(const BurnInValues& values, const ProxyFormat& format, bool burnInEnabled, const QString& fontPath,
                  const QSize& sourceSize);
// The sound half alone, ending in [a]: every audio stream mixed into one and
// normalised. Only for a source with at least one audio stream.
QString audioPart(qint64 audioCount);

// What CLIP ELAPSED looks like on the first frame, as the layout measures it.
QString elapsedShape();

// A value that drawtext draws as text: its own expansion of '\' and '%' is
// defused, then the value is escaped like any other option value.
QString escapeDrawnText(const QString& value);
// Any value between single quotes in an option: escaped for the option level
// (backslash, quote, colon), then for the graph level (quotes).
QString escapeOptionValue(const QString& value);

} // namespace FilterGraph
