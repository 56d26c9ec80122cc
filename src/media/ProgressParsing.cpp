/*
 * Picks single fields out of a line of ffmpeg output with regular expressions. A missing field and
 * one that does not convert both give nothing, so a caller cannot take them for zero.
 * isProgressLine builds on parseFrameCount and otherwise only looks for field names.
 */
#include "media/ProgressParsing.h"

#include <QRegularExpression>


namespace ProgressParsing {

std::optional<double> parseTimeSeconds(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral(R"(time=(\d+):(\d+):(\d+\.\d+))"));
    const QRegularExpressionMatch match = pattern.match(line);
    // The pattern wants digits, colons and a decimal fraction, so "time=N/A" and a negative time
    // end here.
    if (!match.hasMatch())
        return std::nullopt;
    bool hoursOk = false;
    bool minutesOk = false;
    bool secondsOk = false;
    const double hours = match.captured(1).toDouble(&hoursOk);
    const double minutes = match.captured(2).toDouble(&minutesOk);
    const double seconds = match.captured(3).toDouble(&secondsOk);
    if (!hoursOk || !minutesOk || !secondsOk)
        return std::nullopt;
    // For time=00:01:30.50 this is 0 + 60 + 30.5 = 90.5 seconds.
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::optional<double> parseSpeed(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral(R"(speed=\s*([\d.]+)x)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double speed = match.captured(1).toDouble(&ok);
    // The pattern lets several full stops through; "speed=1.2.3x" matches but is no number.
    if (!ok)
        return std::nullopt;
    return speed;
}

std::optional<qint64> parseFrameCount(const QString& line)
{
    // The field must open the line or follow white space, so "keyframe=12" does not match; "frame=
    // 2700" gives 2700 despite the padding.
    static const QRegularExpression pattern(QStringLiteral(R"((?:^|\s)frame=\s*(\d+))"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 frames = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return frames;
}

bool isProgressLine(const QString& line)
{
    const auto has = [&line](const char* field) { return line.contains(QLatin1String(field)); };
    // Tests that a count is there, not its value, so "frame= 0" is progress too. The sound form
    // needs all three names but accepts N/A as their values.
    return parseFrameCount(line) || (has("size=") && has("time=") && has("speed="));
}

} // namespace ProgressParsing
