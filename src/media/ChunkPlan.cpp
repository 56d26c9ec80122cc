/*
 * Splits a duration into chunks, working out each offset from its index so that rounding errors do
 * not add up.
 */
#include "media/ChunkPlan.h"

#include <algorithm>
#include <cmath>

std::optional<QList<Chunk>> planChunks(double durationSeconds, double chunkSeconds)
{
    constexpr double longestPlannableSeconds = 7 * 24 * 3600.0;
    // The negated test refuses a NaN chunk length too; zero would make the loop endless.
    if (std::isnan(durationSeconds) || durationSeconds > longestPlannableSeconds || !(chunkSeconds > 0.0))
        return std::nullopt;

    QList<Chunk> chunks;
    for (qint64 index = 0; static_cast<double>(index) * chunkSeconds < durationSeconds; ++index) {
        const double offset = static_cast<double>(index) * chunkSeconds;
        // 25 seconds in chunks of 10 give lengths of 10, 10 and 5.
        chunks.append({index, offset, std::min(durationSeconds - offset, chunkSeconds)});
    }
    return chunks;
}
