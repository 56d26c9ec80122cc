#pragma once

#include <QString>

// Whole nominal frame rates from ffprobe's rate texts, the rate the burned-in
// counters of chunked encodes count in; and moving a timecode forward by a
// number of seconds. A chunk's counters are moved by whole frames instead
// (FrameTimecode). Pure and thread-safe.
namespace TimecodeMath {

qint64 nominalFPS(const QString& rateText);
QString add(const QString& timecode, double offsetSeconds, qint64 fps);

} // namespace TimecodeMath
