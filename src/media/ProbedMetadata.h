#pragma once

#include <QList>
#include <QString>

// What ffprobe told about one source.
struct ProbedMetadata {
    QString tc;
    QString rate;
    qint64 audioCount = 0;
    double duration = 0.0;
    QString fileDate;
    // The picture as ffmpeg decodes it, quarter turns of its rotation applied
    // (ffmpeg turns the picture upright); 0 when unknown.
    int width = 0;
    int height = 0;

    // The first video stream's frames, counted; 0 when unknown.
    qint64 frameCount = 0;
    // Where its first frame starts, in seconds from the point a seek counts
    // from (the container's start).
    double videoStart = 0.0;
    // The start of every frame, in presentation order, measured like
    // videoStart, for a source whose frames had to be read one by one (a
    // variable rate, or a container that states no frame count). Empty when
    // the constant rate gives every frame's start.
    QList<double> frameTimes;

    bool operator==(const ProbedMetadata&) const = default;
};
