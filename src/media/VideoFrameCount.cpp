#include "media/VideoFrameCount.h"

#include "media/ProcessRunner.h"

qint64 countVideoFrames(const QString& path, const StopToken* stop)
{
    try {
        const CapturedResult result = ProcessRunner::run(
            FFmpegLocator::ffprobePath(),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-count_packets"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
            stop);
        if (result.exitCode != 0)
            return 0;
        bool ok = false;
        const qint64 count = result.stdoutText.trimmed().toLongLong(&ok);
        return ok ? count : 0;
    } catch (const ToolStartError&) {
        return 0;
    }
}
