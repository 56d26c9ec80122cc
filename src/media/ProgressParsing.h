#pragma once

#include <QString>

#include <optional>

// Reading ffmpeg's progress lines ("... time=00:01:30.50 ... speed=4.01x") and
// turning them into the job's progress and remaining time. Pure.
namespace ProgressParsing {

// Seconds encoded so far, from the time= field; nothing without a fraction or for N/A.
std::optional<double> parseTimeSeconds(const QString& line);
// The speed= field as a multiple of real time.
std::optional<double> parseSpeed(const QString& line);

// Where one encoder run stands within its encode: a single pass is one chunk
// whose length is the whole duration.
struct ChunkPosition {
    double length;
    qint64 index;
    qint64 count;
    // Planned length of every chunk but possibly the last, for the remaining time.
    double chunkSeconds;
};

struct ProgressReport {
    double progress;
    std::optional<double> etaSeconds;
};

// The report for one line, or nothing when the line tells no time (or the
// length is unknown).
std::optional<ProgressReport> reportForLine(const QString& line, const ChunkPosition& position);

} // namespace ProgressParsing
