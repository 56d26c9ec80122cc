#pragma once

#include "media/EncodeRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where a chunk's seek must land: the -ss text, and the times, from the seek
// point as ffmpeg counts the frames after a seek, between which the chunk's
// first frame starts and no other frame does (halfway to its neighbours).
struct SeekLanding {
    QString seek;
    double from = 0.0;
    double until = 0.0;
};

// The whole encode of one source as fixed steps, worked out before anything
// runs. A short source is one step straight into the temporary file. A long
// one is cut into chunks of whole frames, each encoded (picture only) into a
// part file of the chunk folder, plus one pass over the whole sound; the join
// then copies the parts and the sound into one file without re-encoding.
// The steps do not depend on each other and may run at once. Pure.
struct EncodeStep {
    enum class Kind { wholeSource, videoChunk, audio };

    Kind kind = Kind::wholeSource;
    // The chunk's number, from 0 (0 for the other kinds).
    qint64 index = 0;
    // The source frames this step encodes: [firstFrame, firstFrame + frameCount).
    qint64 firstFrame = 0;
    qint64 frameCount = 0;
    // Added to a frame's time as the step's filters see it, this gives the
    // time since the source's first frame (CLIP ELAPSED, and SOURCE TC from it).
    double elapsedOffset = 0.0;
    // Every chunk but the first: where its seek must land.
    std::optional<SeekLanding> landing;
    // The sound pass only: the time its output starts at (it keeps the
    // source's own times) and how long it lasts, in seconds.
    double soundStart = 0.0;
    double soundSeconds = 0.0;
    // The sound pass only: the ffmpeg that filters the sound and writes it to
    // the named pipe at pipePath, which the step's own ffmpeg (arguments)
    // reads and encodes (PipedSound).
    QStringList feedArguments;
    QString pipePath;
    QString outputPath;
    QStringList arguments;
};

struct EncodePlan {
    QList<EncodeStep> steps;
    // The folder of the final proxy; the plan's other files are in the job's work folder.
    QString outputFolder;
    qint64 totalFrames = 0;
    bool isChunked = false;
    // Chunked plans only: the folder of the parts, the concat list with its
    // text, the join's arguments and the file it writes.
    QString chunkFolder;
    QString concatListPath;
    QByteArray concatList;
    QStringList joinArguments;
    // The finished file that is moved to the final name: the single step's
    // output, or the join's.
    QString finishedPath;
    // The descriptor the work folder's paths go through, handed to every tool
    // that is given one of them; -1 when they are plain paths.
    int workFolder = -1;
};

// Where a plan's files go: the final proxy, the file of a single pass, and
// the folder of a chunked encode's parts (both in the job's work folder).
struct PlanPaths {
    QString finalPath;
    QString tmpPath;
    QString chunkFolder;
    // The descriptor the other two go through, if they do (WorkFolder).
    int workFolder = -1;
};

namespace EncodePlanning {

// A chunk is never cut shorter than this share of chunkSeconds to keep more
// encodes busy: each chunk costs an ffmpeg start and a tried seek.
constexpr double shortestChunkShare = 1.0 / 3.0;

// How many chunks of equal length a source of sourceSeconds is cut into: as
// few as keep each within chunkSeconds, raised to a multiple of the encodes
// a run keeps busy at once, so that a source alone on a wide machine keeps
// every encode busy and its chunks end together rather than the last one
// running alone; but no more than keep each chunk at least the shortest
// share of chunkSeconds long. 1 for a source of no more than chunkSeconds.
qint64 chunkCount(double sourceSeconds, double chunkSeconds, int encodesAtOnce);

// Whole frames in chunks of about equal length, as many as chunkCount says;
// a source of no more than one chunk, or whose frames are not known, is
// encoded in one step.
EncodePlan plan(const EncodeRequest& request, const PlanPaths& paths, double chunkSeconds, const QString& fontPath,
                int encodesAtOnce = 1);

// The whole source in one step, whatever its length.
EncodePlan oneStep(const EncodeRequest& request, const PlanPaths& paths, const QString& fontPath);

// The -ss text that puts a seek exactly on a frame starting at seconds:
// ffmpeg reads it in microseconds and keeps the frames at or after it, so it
// is rounded down, never past the frame.
QString seekText(double seconds);

} // namespace EncodePlanning
