/*
 * Runs the encoder once and blocks until it ends, feeding its output to the error tail and to the
 * progress callback.
 */
#include "media/EncoderRun.h"

#include "media/ProcessRunner.h"
#include "media/StderrTail.h"

int runEncoder(const QStringList& arguments, const ProgressParsing::ChunkPosition& position, StderrTail& tail,
               const ProgressSink& onProgress, const StopToken* stop)
{
    const auto onLine = [&](const QString& line) {
        tail.append(line);
        // Lines that yield no report end up in the tail alone.
        const std::optional<ProgressParsing::ProgressReport> report = ProgressParsing::reportForLine(line, position);
        if (report)
            onProgress(report->progress, report->etaSeconds);
    };
    try {
        return ProcessRunner::runStreaming(FFmpegLocator::ffmpegPath(), arguments, onLine, stop);
    } catch (const ToolStartError& error) {
        // The job's detail then says which tool could not be started, and why.
        tail.append(QString::fromStdString(error.what()));
        // No process ran that could supply a result, so a fixed nonzero value is returned.
        return 1;
    }
}
