#pragma once

#include <QString>

#include <optional>

// A frame rate as the exact fraction ffprobe prints (30000/1001, 25/1, or a
// plain whole number). Pure.
struct FrameRate {
    qint64 numerator;
    qint64 denominator;

    // Nothing for a text that is no positive fraction (0/0, N/A).
    static std::optional<FrameRate> parse(const QString& text);

    // The start of a frame, in seconds from the first one.
    double frameStart(qint64 frame) const;
    // The nearest whole number of frames in a span of seconds, at least 1.
    qint64 framesIn(double seconds) const;
    double perSecond() const;
    // The whole number of frames nearest the rate: the frames of one second
    // of timecode (30 at 30000/1001).
    qint64 rounded() const;

    bool operator==(const FrameRate&) const = default;
};
