/*
 * Has ffprobe count the packets of the first video stream, which needs no decoding. Failure and an
 * empty stream both give 0, so a caller cannot tell them apart.
 */
#include "media/VideoFrameCount.h"

#include "media/ProcessRunner.h"

using namespace Qt::Literals::StringLiterals;

qint64 countVideoFrames(const QString& path, const StopToken* stop)
{
    try {
        const CapturedResult result = ProcessRunner::run(
            FFmpegLocator::ffprobePath(),
            {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_packets"_s, u"-show_entries"_s,
             u"stream=nb_read_packets"_s, u"-of"_s, u"csv=p=0"_s, path},
            stop);
        if (result.exitCode != 0)
            return 0;
        bool ok = false;
        // Without a video stream ffprobe prints no number, the conversion fails and the result is
        // 0.
        const qint64 count = result.stdoutText.trimmed().toLongLong(&ok);
        return ok ? count : 0;
    } catch (const ToolStartError&) {
        return 0;
    }
}
