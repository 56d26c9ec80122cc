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

// What the graph takes from the source.
struct SourceStreams {
    // The picture's place among the file's video streams (cover art included).
    qint64 video = 0;
    // The picture as decoded, upright; empty when unknown.
    QSize size;
    qint64 audioCount = 0;
    // Where the earliest sound starts, in the times the filters see.
    double soundStart = 0.0;
};

// fontPath names the overlay's monospaced font.
QString build(const BurnInValues& values, const SourceStreams& source, const ProxyFormat& format,
              bool burnInEnabled, const QString& fontPath);
// The picture half of the graph alone, ending in [v].
QString videoPart(const BurnInValues& values, const SourceStreams& source, const ProxyFormat& format,
                  bool burnInEnabled, const QString& fontPath);
// The sound half alone, ending in [a]: every audio stream in its own place
// from the earliest start, mixed into one and normalised. Only for a source
// with at least one audio stream.
QString audioPart(const SourceStreams& source);

// What CLIP ELAPSED looks like on the first frame, as the layout measures it.
QString elapsedShape();

// A value that drawtext draws as text: its own expansion of '\' and '%' is
// defused, then the value is escaped like any other option value.
QString escapeDrawnText(const QString& value);
// Any value between single quotes in an option: escaped for the option level
// (backslash, quote, colon), then for the graph level (quotes).
QString escapeOptionValue(const QString& value);

} // namespace FilterGraph
