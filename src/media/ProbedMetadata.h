#pragma once

#include <QString>

// What ffprobe told about one source.
struct ProbedMetadata {
    QString tc;
    QString rate;
    qint64 audioCount = 0;
    double duration = 0.0;
    QString fileDate;

    bool operator==(const ProbedMetadata&) const = default;
};
