#include "media/EncodeSteps.h"

#include "media/FailureCause.h"
#include "media/FFmpegLocator.h"
#include "media/FileReplacement.h"
#include "media/PipedSound.h"
#include "media/ProcessRunner.h"
#include "media/ProgressParsing.h"
#include "media/StderrTail.h"
#include "media/StepProgress.h"
#include "media/StorageFailure.h"
#include "media/VideoFrames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace EncodeSteps {

namespace {


bool holdsWhatItShould(const EncodeStep& step, int workFolder, StderrTail& tail, const StopToken* stop,
                       VideoFrames::Summary* picture)
{
    if (!QFileInfo::exists(step.outputPath))
        return false;
    if (step.kind == EncodeStep::Kind::audio)
        return true;
    // ffmpeg also succeeds when it found nothing to encode (a seek past the
    // end), and when its writes failed (a full disk): the frames it reports
    // are those it handed on, not those in the file, so the file is asked.
    const VideoFrames::Summary written = VideoFrames::summary(step.outputPath, stop, workFolder);
    if (picture)
        *picture = written;
    if (written.count > 0)
        return true;
    tail.append(QStringLiteral("ffmpeg finished without writing any video frame."));
    return false;
}

// The step's ffmpeg, or for the sound pass its two. A failure's detail is
// the words of the one that failed first: the encoder's lines are in tail.
ToolRun runTool(const EncodeStep& step, const std::function<void(const QString& line)>& onLine,
                const StopToken* stop, int workFolder, StderrTail& tail)
{
    if (step.feedArguments.isEmpty())
        return ProcessRunner::runStreaming(FFmpegLocator::ffmpegPath(), step.arguments, onLine, stop,
                                           step.outputPath, workFolder);
    const PipedSound::Ends ends = PipedSound::run(step, onLine, stop, workFolder);
    const ToolRun& telling = PipedSound::telling(ends);
    if (&telling == &ends.feed) {
        tail = StderrTail();
        tail.append(ends.feed.stderrText);
    }
    return telling;
}

std::optional<Failure> writeConcatList(const EncodePlan& plan)
{
    QSaveFile file(plan.concatListPath);
    if (file.open(QIODevice::WriteOnly) && file.write(plan.concatList) == plan.concatList.size() && file.commit())
        return std::nullopt;
    return FailureCause::ofEncode(ToolRun::Ending::exited,
                                  QStringLiteral("Could not write %1: %2").arg(plan.concatListPath, file.errorString()),
                                  plan.outputFolder);
}

} // namespace

std::optional<Failure> run(const EncodePlan& plan, qsizetype index,
                           const std::function<void(double share)>& onShare, const StopToken* stop,
                           VideoFrames::Summary* picture, const std::function<void()>& onToolEnded)
{
    const EncodeStep& step = plan.steps[index];
    StderrTail tail;
    // Progress lines would push the cause of a failure out of the kept lines.
    const auto onLine = [&](const QString& line) {
        if (const std::optional<double> share = StepProgress::shareOf(step, line))
            onShare(*share);
        if (!ProgressParsing::isProgressLine(line))
            tail.append(line);
    };
    const ToolRun result = runTool(step, onLine, stop, plan.workFolder, tail);
    if (onToolEnded)
        onToolEnded();
    // Nothing more is asked of a storage that does not answer.
    if (result.ending == ToolRun::Ending::storageNotAnswering)
        return StorageFailure::notResponding(plan.outputFolder);
    // The job's detail then says which tool could not be started, or why it was ended.
    if (!result.problem().isEmpty())
        tail.append(result.problem());
    const Failure failure = FailureCause::ofEncode(result.ending, tail.text(), plan.outputFolder);
    // ffmpeg may end well after a write failed: what it wrote is not whole.
    const bool writeFailed = failure.kind == FailureKind::diskFull || failure.kind == FailureKind::cannotWrite;
    if (result.succeeded() && !writeFailed && holdsWhatItShould(step, plan.workFolder, tail, stop, picture))
        return std::nullopt;
    // A tool stopped, or stuck in its storage, leaves its file to the work
    // folder, which goes with the job: its storage may not answer any more.
    if (result.ending == ToolRun::Ending::stopped || result.ending == ToolRun::Ending::didNotEnd)
        return failure;
    // Inside the private work folder: nothing else can be at that name.
    QFile::remove(step.outputPath);
    return FailureCause::ofEncode(result.ending, tail.text(), plan.outputFolder);
}

std::optional<Failure> join(const EncodePlan& plan, const StopToken* stop)
{
    if (!plan.isChunked)
        return std::nullopt;
    if (std::optional<Failure> notWritten = writeConcatList(plan))
        return notWritten;
    const ToolRun run =
        ProcessRunner::run(FFmpegLocator::ffmpegPath(), plan.joinArguments, stop, plan.finishedPath, plan.workFolder);
    if (run.ending == ToolRun::Ending::storageNotAnswering)
        return StorageFailure::notResponding(plan.outputFolder);
    if (run.succeeded() && QFileInfo::exists(plan.finishedPath))
        return std::nullopt;
    StderrTail tail;
    tail.append(run.stderrText);
    tail.append(run.problem());
    return FailureCause::ofEncode(run.ending, tail.text(), plan.outputFolder);
}

std::optional<Failure> putInPlace(const EncodePlan& plan, const QString& finalPath, bool replacing)
{
    const QString moveProblem = replacing ? moveOverInPlace(plan.outputFolder, plan.finishedPath, finalPath)
                                          : moveIntoPlace(plan.outputFolder, plan.finishedPath, finalPath);
    if (moveProblem.isEmpty())
        return std::nullopt;
    return FailureCause::ofEncode(ToolRun::Ending::exited, moveProblem, plan.outputFolder);
}

} // namespace EncodeSteps
