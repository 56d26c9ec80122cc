/*
 * Runs ffmpeg with -version and returns the first non-empty line of its standard output, or
 * "unavailable" when there is none.
 */
#include "app/FFmpegVersion.h"

#include "media/ProcessRunner.h"

#include <QStringList>

namespace FFmpegVersion {

QString versionLine()
{
    return firstLine(ProcessRunner::run(FFmpegLocator::ffmpegPath(), {QStringLiteral("-version")}).stdoutText);
}

QString firstLine(const QString& stdoutText)
{
    const QStringList lines = stdoutText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("unavailable") : lines.first();
}

} // namespace FFmpegVersion
