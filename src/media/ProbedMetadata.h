#pragma once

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

    bool operator==(const ProbedMetadata&) const = default;
};
