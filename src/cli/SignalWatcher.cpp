#include "cli/SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end and write end. Closed on exec, so the tools never hold them.
int signalPipe[2] = {-1, -1};

StopToken caughtStop;
volatile sig_atomic_t firstSignal = 0;

void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    if (signalNumber != SIGWINCH) {
        if (firstSignal == 0)
            firstSignal = signalNumber;
        caughtStop.requestStop();
    }
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only a pipe full of signals not yet read refuses it, and those are handled first.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool isIgnoredHangup(int signalNumber)
{
    struct sigaction current {};
    return signalNumber == SIGHUP && sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // If no pipe can be made, the signals keep their default action: the
    // program ends at once, and its tools with it.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Fails only for a signal that cannot be caught, which keeps its default action.
    for (const int signalNumber : signalNumbers) {
        if (!isIgnoredHangup(signalNumber))
            sigaction(signalNumber, &action, nullptr);
    }
}

const StopToken& SignalWatcher::stopToken()
{
    return caughtStop;
}

int SignalWatcher::firstCaught()
{
    return firstSignal;
}

void SignalWatcher::readPipe()
{
    unsigned char byte = 0;
    while (read(signalPipe[0], &byte, 1) == 1)
        emit caught(byte);
}
