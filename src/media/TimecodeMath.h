#pragma once

#include <QString>

// Whole nominal frame rates from ffprobe's rate texts, the rate the burned-in
// counters of chunked encodes count in; and moving a timecode forward by a
// number of seconds. A chunk's counters are moved by whole frames instead
// (FrameTimecode). Pure and thread-safe.
namespace TimecodeMath {

qint64 nominalFPS(const QString& rateText);
QString add(const QString& timecode, double offsetSeconds, qint64 fps);
// Whether timecode is HH:MM:SS:FF (or ;FF) with every field in range: hours
// below 24, minutes and seconds below 60, frames below fps.
bool isInRange(const QString& timecode, qint64 fps);

} // namespace TimecodeMath
