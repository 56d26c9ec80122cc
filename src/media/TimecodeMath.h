#pragma once

#include <QString>

// Whether a source's timecode is one a clock can show. Pure and thread-safe.
namespace TimecodeMath {

// Whether timecode is HH:MM:SS:FF (or ;FF) with every field in range: hours
// below 24, minutes and seconds below 60, frames below fps.
bool isInRange(const QString& timecode, qint64 fps);

} // namespace TimecodeMath
