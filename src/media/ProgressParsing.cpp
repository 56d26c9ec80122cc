#include "media/ProgressParsing.h"

#include <QRegularExpression>

#include <algorithm>

namespace ProgressParsing {

std::optional<double> parseTimeSeconds(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral(R"(time=(\d+):(\d+):(\d+\.\d+))"));
    const QRegularExpressionMatch match = pattern.match(line);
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
    if (!ok)
        return std::nullopt;
    return speed;
}

std::optional<ProgressReport> reportForLine(const QString& line, const ChunkPosition& position)
{
    const std::optional<double> time = parseTimeSeconds(line);
    if (!time || !(position.length > 0.0))
        return std::nullopt;

    const double fraction = std::min(*time / position.length, 1.0);
    ProgressReport report{(fraction + static_cast<double>(position.index)) / static_cast<double>(position.count),
                          std::nullopt};

    const std::optional<double> speed = parseSpeed(line);
    if (speed && *speed > 0.0) {
        const double chunksAfter = static_cast<double>(position.count - 1 - position.index);
        const double leftInChunk = std::max(position.length - *time, 0.0);
        report.etaSeconds = (chunksAfter * position.chunkSeconds + leftInChunk) / *speed;
    }
    return report;
}

} // namespace ProgressParsing
