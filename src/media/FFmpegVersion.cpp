#include "media/FFmpegVersion.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

#include <QStringList>

namespace {

// What the program's ffmpeg prints on standard output with these arguments,
// whatever its exit status; nothing when it cannot start.
QString ffmpegOutput(const QStringList& arguments)
{
    return ProcessRunner::run(FFmpegLocator::ffmpegPath(), arguments).stdoutText;
}

} // namespace

namespace FFmpegVersion {

QString versionLine()
{
    return firstLine(ffmpegOutput({QStringLiteral("-version")}));
}

QString licenceText()
{
    return ffmpegOutput({QStringLiteral("-hide_banner"), QStringLiteral("-L")});
}

QString firstLine(const QString& stdoutText)
{
    const QStringList lines = stdoutText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("unavailable") : lines.first();
}

} // namespace FFmpegVersion
