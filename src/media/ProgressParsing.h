#pragma once

#include <QString>

#include <optional>

// Reading ffmpeg's progress lines ("frame= 2700 ... time=00:01:30.50 ... speed=4.01x"). Pure.
namespace ProgressParsing {

// Seconds encoded so far, from the time= field; nothing without a fraction or for N/A.
std::optional<double> parseTimeSeconds(const QString& line);
// The speed= field as a multiple of real time.
std::optional<double> parseSpeed(const QString& line);
// The frame= field: frames encoded so far.
std::optional<qint64> parseFrameCount(const QString& line);
// A progress line, of the picture ("frame= ...") or of the sound alone
// ("size= ... time= ... speed=..."): it tells nothing about why a tool failed.
bool isProgressLine(const QString& line);

} // namespace ProgressParsing
