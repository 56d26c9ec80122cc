#include "media/EncodeSteps.h"

#include "media/FFmpegLocator.h"
#include "media/FileReplacement.h"
#include "media/ProcessRunner.h"
#include "media/ProgressParsing.h"
#include "media/StderrTail.h"
#include "media/VideoFrames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace EncodeSteps {

namespace {

bool holdsWhatItShould(const EncodeStep& step, StderrTail& tail, const StopToken* stop)
{
    if (!QFileInfo::exists(step.outputPath))
        return false;
    if (step.kind == EncodeStep::Kind::audio)
        return true;
    // ffmpeg also succeeds when it found nothing to encode (a seek past the end).
    if (VideoFrames::count(step.outputPath, stop) > 0)
        return true;
    tail.append(QStringLiteral("ffmpeg finished without writing any video frame."));
    return false;
}

bool writeConcatList(const EncodePlan& plan, StderrTail& tail)
{
    QSaveFile file(plan.concatListPath);
    if (file.open(QIODevice::WriteOnly) && file.write(plan.concatList) == plan.concatList.size() && file.commit())
        return true;
    tail.append(QStringLiteral("Could not write %1: %2").arg(plan.concatListPath, file.errorString()));
    return false;
}

} // namespace

bool run(const EncodeStep& step, StderrTail& tail, const std::function<void(qint64 frames)>& onFrames,
         const StopToken* stop)
{
    // Progress lines would push the cause of a failure out of the kept lines.
    const auto onLine = [&](const QString& line) {
        if (const std::optional<qint64> frames = ProgressParsing::parseFrameCount(line))
            onFrames(*frames);
        if (!ProgressParsing::isProgressLine(line))
            tail.append(line);
    };
    const ToolRun result =
        ProcessRunner::runStreaming(FFmpegLocator::ffmpegPath(), step.arguments, onLine, stop, step.outputPath);
    // The job's detail then says which tool could not be started, or why it was ended.
    if (!result.problem().isEmpty())
        tail.append(result.problem());
    if (result.succeeded() && holdsWhatItShould(step, tail, stop))
        return true;
    // Inside the private work folder: nothing else can be at that name.
    QFile::remove(step.outputPath);
    return false;
}

bool join(const EncodePlan& plan, StderrTail& tail, const StopToken* stop)
{
    if (!plan.isChunked)
        return true;
    if (!writeConcatList(plan, tail))
        return false;
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffmpegPath(), plan.joinArguments, stop, plan.finishedPath);
    if (!run.stderrText.isEmpty())
        tail.append(run.stderrText);
    if (!run.problem().isEmpty())
        tail.append(run.problem());
    return run.succeeded() && QFileInfo::exists(plan.finishedPath);
}

bool putInPlace(const EncodePlan& plan, const QString& finalPath, StderrTail& tail)
{
    const QString moveProblem = moveIntoPlace(plan.outputFolder, plan.finishedPath, finalPath);
    if (!moveProblem.isEmpty()) {
        tail.append(moveProblem);
        return false;
    }
    return true;
}

} // namespace EncodeSteps
