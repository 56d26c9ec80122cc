/*
 * Encodes a source as a row of part files and joins them into one proxy. run builds a ChunkedRun,
 * which clears the chunk folder, plans the chunks, encodes them strictly one after another, joins
 * the parts inside that folder and moves the result to its final path. The order matters: each
 * chunk's timecodes start from the frames counted in the parts before it. Messages from the steps
 * gather in m_tail, which becomes the result's text whether the run succeeds or not. After a
 * failure the chunk folder stays until the next run clears it.
 */
#include "media/ChunkedEncode.h"

#include "media/ChunkPlan.h"
#include "media/EncoderRun.h"
#include "media/FileReplacement.h"
#include "media/FrameTimecode.h"
#include "media/ProcessRunner.h"
#include "media/SourceName.h"
#include "media/StderrTail.h"
#include "media/TimecodeMath.h"
#include "media/VideoFrameCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ChunkedEncode {

namespace {

QString baseName(const QString& sourcePath)
{
    return SourceName::baseName(QFileInfo(sourcePath).fileName());
}

// Four digits are a minimum, not a limit: index 12 gives part_0012.mp4 and index 12345 gives
// part_12345.mp4. The order of the join comes from the concat list, not from these names.
QString partFileName(qint64 index)
{
    return QString::asprintf("part_%04lld.mp4", static_cast<long long>(index));
}

// One line per part, by full path: ffmpeg would resolve a bare name against
// the list's path as a URL, and lose its way in a folder whose name holds a
// '#' or a '?'. Single quotes are closed, escaped and reopened.
void writeConcatList(const QString& path, const QStringList& partPaths)
{
    QByteArray text;
    // Taken by value because replace changes the string in place: /a/it's/part_0000.mp4 is listed
    // as '/a/it'\''s/part_0000.mp4'.
    for (QString partPath : partPaths)
        text += "file '" + partPath.replace(QLatin1Char('\''), QLatin1String("'\\''")).toUtf8() + "'\n";
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

// The state of one chunked encode. It keeps references to the request and the progress sink, so
// both must outlive it; the free function run uses it as a temporary within a single call.
class ChunkedRun {
public:
    ChunkedRun(const EncodeRequest& request, const QString& outDir, double chunkSeconds, const ProgressSink& onProgress,
               const StopToken* stop)
        : m_request(request)
        , m_chunkFolder(chunkFolderPath(outDir, request.sourcePath))
        , m_chunkSeconds(chunkSeconds)
        , m_fps(TimecodeMath::nominalFPS(request.meta.rate))
        , m_onProgress(onProgress)
        , m_stop(stop)
    {
    }

    EncodeResult run(const QString& finalPath)
    {
        // Parts left by an interrupted run could otherwise pass the existence checks for files
        // this run failed to write.
        QDir(m_chunkFolder).removeRecursively();
        QDir().mkpath(m_chunkFolder);

        const std::optional<QList<Chunk>> plan = planChunks(m_request.meta.duration, m_chunkSeconds);
        if (!plan) {
            m_tail.append(QStringLiteral("The source reports a duration of %1 seconds, which cannot be split into "
                                         "chunks.")
                              .arg(m_request.meta.duration));
            return failed();
        }
        QStringList partPaths;
        qint64 framesBefore = 0;
        for (const Chunk& chunk : *plan) {
            const std::optional<qint64> frames = encodeChunk(chunk, plan->size(), framesBefore);
            if (!frames)
                return failed();
            // After parts of 1799 and 1798 frames, the third chunk's counters start 3597 frames
            // in.
            framesBefore += *frames;
            partPaths.append(partPath(chunk.index));
        }

        // Joined among the parts, so a join that fails leaves whatever stands at finalPath
        // untouched.
        const QString joinedPath =
            QDir(m_chunkFolder).filePath(QStringLiteral(".tmp_%1_proxy.mp4").arg(baseName(m_request.sourcePath)));
        if (!join(partPaths, joinedPath))
            return failed();
        const QString moveProblem = moveIntoPlace(joinedPath, finalPath);
        if (!moveProblem.isEmpty()) {
            m_tail.append(moveProblem);
            return failed();
        }
        if (!QFile::exists(finalPath))
            return failed();
        QDir(m_chunkFolder).removeRecursively();
        return {true, m_tail.text()};
    }

private:
    EncodeResult failed() const { return {false, m_tail.text()}; }

    // The number of video frames the chunk's part file holds, or nothing when it failed.
    std::optional<qint64> encodeChunk(const Chunk& chunk, qint64 chunkCount, qint64 framesBefore)
    {
        // The source timecode goes on from the source's own start and the elapsed one from zero;
        // both advance by the same number of frames.
        const QString srcTC = FrameTimecode::advance(m_request.meta.tc, framesBefore, m_fps);
        const QString elapsedTC = FrameTimecode::advance(QStringLiteral("00:00:00:00"), framesBefore, m_fps);
        const QString part = partPath(chunk.index);
        const QStringList arguments = EncoderArguments::chunk(m_request.encodeInput(srcTC, elapsedTC),
                                                              chunk.offsetSeconds, chunk.lengthSeconds, part);

        const int status = runEncoder(arguments, {chunk.lengthSeconds, chunk.index, chunkCount, m_chunkSeconds}, m_tail,
                                      m_onProgress, m_stop);
        if (status != 0 || !QFile::exists(part))
            return std::nullopt;
        // The next chunk's counters go on from the frames this one really
        // holds: fractional rates fit no whole number of frames into a chunk.
        const qint64 frames = countVideoFrames(part, m_stop);
        if (frames == 0) {
            m_tail.append(QStringLiteral("%1 holds no video frames.").arg(partFileName(chunk.index)));
            return std::nullopt;
        }
        return frames;
    }

    QString partPath(qint64 index) const { return QDir(m_chunkFolder).filePath(partFileName(index)); }

    bool join(const QStringList& partPaths, const QString& joinedPath)
    {
        const QString listPath = QDir(m_chunkFolder).filePath(QStringLiteral("concat.txt"));
        writeConcatList(listPath, partPaths);
        try {
            const CapturedResult result = ProcessRunner::run(
                FFmpegLocator::ffmpegPath(), EncoderArguments::join(listPath, m_request.meta.tc, joinedPath), m_stop);
            if (!result.stderrText.isEmpty())
                m_tail.append(result.stderrText);
            return result.exitCode == 0 && QFile::exists(joinedPath);
        } catch (const ToolStartError& error) {
            // An ffmpeg that cannot be started becomes an ordinary failed result with its reason
            // in the tail, instead of an exception leaving run.
            m_tail.append(QString::fromStdString(error.what()));
            return false;
        }
    }

    const EncodeRequest& m_request;
    const QString m_chunkFolder;
    const double m_chunkSeconds;
    const qint64 m_fps;
    const ProgressSink& m_onProgress;
    const StopToken* m_stop;
    StderrTail m_tail;
};

} // namespace

// Depends only on the output folder and the source's file name, so a later run for the same source
// finds the same folder and can clear it.
QString chunkFolderPath(const QString& outDir, const QString& sourcePath)
{
    return QDir(outDir).filePath(QStringLiteral(".chunks_") + baseName(sourcePath));
}

EncodeResult run(const EncodeRequest& request, const QString& outDir, const QString& finalPath, double chunkSeconds,
                 const ProgressSink& onProgress, const StopToken* stop)
{
    return ChunkedRun(request, outDir, chunkSeconds, onProgress, stop).run(finalPath);
}

} // namespace ChunkedEncode
