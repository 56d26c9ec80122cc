#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// Read end and write end; closed on exec, so no child holds them.
int quitPipe[2] = {-1, -1};

void writeToPipe(int)
{
    // The interrupted code may be about to look at errno, which write can overwrite.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe holds a wake-up already.
    [[maybe_unused]] const ssize_t written = write(quitPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Cannot fail: the signals and the action are valid.
    for (const int signalNumber : quitSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    // Without a pipe the signals keep their default action.
    if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    // Installed last, so the handler always has a pipe to write to.
    setHandler(writeToPipe);
}

QuitSignals::~QuitSignals()
{
    if (quitPipe[0] < 0)
        return;
    // The default action returns before the ends close, so no handler writes to a closed
    // descriptor.
    setHandler(SIG_DFL);
    // A pipe has nothing to report on closing.
    close(quitPipe[0]);
    close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
}

void QuitSignals::readPipe()
{
    char byte = 0;
    bool caught = false;
    // The read end does not block, so the loop ends when the pipe is empty; signals that came
    // together give one request.
    while (read(quitPipe[0], &byte, 1) == 1)
        caught = true;
    if (caught)
        emit quitRequested();
}
