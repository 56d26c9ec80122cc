#pragma once

#include <QList>

#include <optional>

// Consecutive pieces of a source, each encoded by its own run.
struct Chunk {
    qint64 index;
    double offsetSeconds;
    double lengthSeconds;
};

// Chunks of chunkSeconds from the start, the last one holding what remains.
// Empty when the duration is not greater than 0; nothing when it is not a
// finite number or longer than any real recording (a week), which would only
// mean the container misreports it.
std::optional<QList<Chunk>> planChunks(double durationSeconds, double chunkSeconds);
