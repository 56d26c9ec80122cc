#pragma once

#include <QString>

// Whole nominal frame rates and moving timecodes forward, for the counters
// burned into chunked encodes. Pure and thread-safe.
namespace TimecodeMath {

qint64 nominalFPS(const QString& rateText);
QString add(const QString& timecode, double offsetSeconds, qint64 fps);

} // namespace TimecodeMath
