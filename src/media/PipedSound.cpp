#include "media/PipedSound.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"
#include "media/StopToken.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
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

// Where the pipe is made: in the job's private work folder, or, on storage
// that has no pipes (FAT and exFAT cards, many SMB shares), in a private
// folder of this user's own in the system's temporary folder. Removed, with
// that folder, when this goes.
class PipePlace {
public:
    explicit PipePlace(const QString& inWorkFolder)
        : m_path(QFile::encodeName(inWorkFolder))
    {
        // In the job's private folder: only a pass that was killed can have left one.
        ::unlink(m_path.constData());
        if (::mkfifo(m_path.constData(), 0600) == 0)
            return;
        m_error = errno;
        QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/frameloom-sound-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return;
        m_privateFolder = folder;
        const QByteArray path = folder + "/sound.nut";
        if (::mkfifo(path.constData(), 0600) == 0) {
            m_path = path;
            m_error = 0;
        }
    }
    ~PipePlace()
    {
        ::unlink(m_path.constData());
        if (!m_privateFolder.isEmpty())
            ::rmdir(m_privateFolder.constData());
    }
    PipePlace(const PipePlace&) = delete;
    PipePlace& operator=(const PipePlace&) = delete;

    // 0 once made, else why it could not be made in the work folder.
    int error() const { return m_error; }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
    QByteArray m_privateFolder;
    int m_error = 0;
};

// arguments, the pipe's planned path in them made the one it was made at.
QStringList withPipeAt(QStringList arguments, const QString& planned, const QByteArray& made)
{
    for (QString& argument : arguments) {
        if (argument == planned)
            argument = QFile::decodeName(made);
    }
    return arguments;
}

} // namespace

Ends run(const EncodeStep& step, const std::function<void(const QString& line)>& onEncoderLine, const StopToken* stop,
         int handedFolder)
{
    const PipePlace pipe(step.pipePath);
    if (pipe.error() != 0)
        return {notMade(step.pipePath, pipe.error()), notMade(step.pipePath, pipe.error())};
    const QByteArray& pipePath = pipe.path();
    const QStringList feedArguments = withPipeAt(step.feedArguments, step.pipePath, pipePath);
    const QStringList encodeArguments = withPipeAt(step.arguments, step.pipePath, pipePath);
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
        ends.feed = ProcessRunner::run(FFmpegLocator::ffmpegPath(), feedArguments, &both, QString(),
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
    ends.encode = ProcessRunner::runStreaming(FFmpegLocator::ffmpegPath(), encodeArguments, onEncoderLine, &both,
                                              step.outputPath, handedFolder);
    endOne(ends.encode, true);
    feed.join();
    watcher.join();
    return ends;
}

const ToolRun& telling(const Ends& ends)
{
    return ends.encoderFailedFirst || ends.feed.succeeded() ? ends.encode : ends.feed;
}

} // namespace PipedSound
