#include "media/PipedSound.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"
#include "media/StopToken.h"
#include "platform/SystemError.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace PipedSound {

namespace {

constexpr auto watchInterval = std::chrono::milliseconds(50);

// Opening the pipe for both reading and writing never waits, and it
// completes an open that waits on the other side; closed at once, it leaves
// a reader at its end of file and a writer without a reader.
void releaseWaitingEnd(const QByteArray& pipePath)
{
    const int fd = ::open(pipePath.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

ToolRun notMade(const QString& pipePath, int error)
{
    ToolRun run;
    run.ending = ToolRun::Ending::exited;
    run.exitCode = 1;
    run.stderrText = QStringLiteral("Could not make the pipe %1: %2").arg(pipePath, SystemError::text(error));
    return run;
}

} // namespace

Ends run(const EncodeStep& step, const std::function<void(const QString& line)>& onEncoderLine, const StopToken* stop,
         int handedFolder)
{
    const QByteArray pipePath = QFile::encodeName(step.pipePath);
    // In the job's private folder: only a pass that was killed can have left one.
    ::unlink(pipePath.constData());
    if (::mkfifo(pipePath.constData(), 0600) != 0) {
        const int error = errno;
        return {notMade(step.pipePath, error), notMade(step.pipePath, error)};
    }
    Ends ends;
    StopToken both;
    std::atomic<int> ended{0};
    std::atomic<int> failures{0};
    const auto endOne = [&](const ToolRun& run, bool isEncoder) {
        if (!run.succeeded() && failures++ == 0) {
            ends.encoderFailedFirst = isEncoder;
            both.requestStop();
        }
        ++ended;
    };
    std::thread feed([&] {
        ends.feed = ProcessRunner::run(FFmpegLocator::ffmpegPath(), step.feedArguments, &both, QString(),
                                       handedFolder);
        endOne(ends.feed, false);
    });
    // A stop reaches both through one token, and once one of the two has
    // ended the other never waits in its open.
    std::thread watcher([&] {
        while (ended.load() < 2) {
            if (stop && stop->stopRequested())
                both.requestStop();
            if (ended.load() == 1)
                releaseWaitingEnd(pipePath);
            std::this_thread::sleep_for(watchInterval);
        }
    });
    ends.encode = ProcessRunner::runStreaming(FFmpegLocator::ffmpegPath(), step.arguments, onEncoderLine, &both,
                                              step.outputPath, handedFolder);
    endOne(ends.encode, true);
    feed.join();
    watcher.join();
    ::unlink(pipePath.constData());
    return ends;
}

const ToolRun& telling(const Ends& ends)
{
    return ends.encoderFailedFirst || ends.feed.succeeded() ? ends.encode : ends.feed;
}

} // namespace PipedSound
