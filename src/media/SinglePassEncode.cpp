/*
 * Runs one encode into a temporary file and lets it reach its final path only after two checks:
 * the encoder exited with 0 and the file holds video frames. Encoder output and the notes added
 * here collect in one tail, which becomes the text of the result either way.
 */
#include "media/SinglePassEncode.h"

#include "media/EncoderRun.h"
#include "media/FileReplacement.h"
#include "media/StderrTail.h"
#include "media/VideoFrameCount.h"

#include <QFile>

namespace SinglePassEncode {

EncodeResult run(const EncodeRequest& request, const QString& finalPath, const QString& tmpPath,
                 const ProgressSink& onProgress, const StopToken* stop)
{
    const QString& tc = request.meta.tc;
    const QStringList arguments =
        EncoderArguments::singlePass(request.encodeInput(tc, QStringLiteral("00:00:00:00")), tc, tmpPath);
    const double duration = request.meta.duration;
    StderrTail tail;

    const int status = runEncoder(arguments, {duration, 0, 1, duration}, tail, onProgress, stop);
    if (status != 0) {
        QFile::remove(tmpPath);
        return {false, tail.text()};
    }
    // ffmpeg also succeeds when it found nothing to encode.
    if (countVideoFrames(tmpPath, stop) == 0) {
        // The exit status was 0 here, so the tail might otherwise hold no reason for the failure.
        tail.append(QStringLiteral("ffmpeg finished without writing any video frame."));
        QFile::remove(tmpPath);
        return {false, tail.text()};
    }
    // An empty text means the move succeeded.
    const QString moveProblem = moveIntoPlace(tmpPath, finalPath);
    if (!moveProblem.isEmpty()) {
        tail.append(moveProblem);
        return {false, tail.text()};
    }
    return {QFile::exists(finalPath), tail.text()};
}

} // namespace SinglePassEncode
