#include "platform/FileKeeper.h"

#include "platform/LeftHelpers.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char writeRequest = 'w';
constexpr char clearRequest = 'c';
constexpr char releaseRequest = 'r';
// Short waits for an answer, each followed by a look at the clock.
constexpr int pollMilliseconds = 50;
// How long a helper that answered its release is waited for to go before it is left to be reaped later.
constexpr int releasedHelperEnd = 20;

// What the helper holds; everything it does runs between fork and _exit,
// where only async-signal-safe calls may be made.
struct Held {
    int file;
    int folder;
    int outer;
    int channel;
    const char* name;
    const char* folderName;
    int intervalMilliseconds;
};

// Every descriptor of the helper but those it holds goes, so that it keeps
// no lock, pipe or terminal of the program's open.
void closeAllBut(std::array<int, 4> kept)
{
    std::sort(kept.begin(), kept.end());
    unsigned from = 0;
    for (const int fd : kept) {
        // None there: -1.
        if (fd < 0)
            continue;
        if (unsigned(fd) > from)
            ::close_range(from, unsigned(fd) - 1, 0);
        from = unsigned(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

bool isStillNamed(const Held& held)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(held.file, &opened) == 0 && ::fstatat(held.folder, held.name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removed while still locked, so nobody takes a lock on a file that is going.
void removeWhenEmpty(const Held& held)
{
    struct stat info {};
    if (held.folder < 0 || ::fstat(held.file, &info) != 0 || info.st_size != 0 || !isStillNamed(held))
        return;
    ::unlinkat(held.folder, held.name, 0);
    // Fails while anything else is in it.
    if (held.outer >= 0)
        ::unlinkat(held.outer, held.folderName, AT_REMOVEDIR);
}

int carryOut(const Held& held, char request, const char* content, size_t size)
{
    errno = 0;
    if (request == clearRequest)
        return ::ftruncate(held.file, 0) == 0 ? 0 : errno;
    if (request != writeRequest)
        return EINVAL;
    if (::pwrite(held.file, content, size, 0) != ssize_t(size))
        // A short write leaves errno alone; a full disk is the usual cause.
        return errno != 0 ? errno : ENOSPC;
    if (::ftruncate(held.file, off_t(size)) != 0 || ::fdatasync(held.file) != 0)
        return errno;
    return 0;
}

void answer(int channel, int error)
{
    while (::send(channel, &error, sizeof error, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void keep(const Held& held)
{
    std::array<char, 1 + FileKeeper::largestContent> request{};
    ::futimens(held.file, nullptr);
    for (;;) {
        pollfd ready{held.channel, POLLIN, 0};
        const int woken = ::poll(&ready, 1, held.intervalMilliseconds);
        if (woken == 0) {
            // Ignored when it fails: a file system that keeps no times gives
            // waiters no sign, and they wait no longer than their limit.
            ::futimens(held.file, nullptr);
            continue;
        }
        if (woken < 0 && errno == EINTR)
            continue;
        const ssize_t size = woken < 0 ? -1 : ::recv(held.channel, request.data(), request.size(), 0);
        if (size < 0 && errno == EINTR)
            continue;
        // The program went, or let go without a word: the lock goes with this helper.
        if (size <= 0)
            ::_exit(0);
        if (request[0] == releaseRequest) {
            removeWhenEmpty(held);
            answer(held.channel, 0);
            ::_exit(0);
        }
        answer(held.channel, carryOut(held, request[0], request.data() + 1, size_t(size) - 1));
    }
}

} // namespace

FileKeeper::FileKeeper(FileDescriptor file, FileDescriptor folder, const QByteArray& name, FileDescriptor outer,
                       const QByteArray& folderName, std::chrono::milliseconds interval)
{
    LeftHelpers::reapGone();
    std::array<int, 2> ends{};
    if (!file.isOpen() || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return;
    FileDescriptor channel(ends[0]);
    const FileDescriptor helperEnd(ends[1]);
    const Held held{file.get(), folder.get(), outer.get(), helperEnd.get(), name.constData(), folderName.constData(),
                    int(std::max<std::chrono::milliseconds::rep>(interval.count(), 1))};
    const pid_t helper = ::fork();
    if (helper == 0) {
        closeAllBut({held.file, held.folder, held.outer, held.channel});
        keep(held);
    }
    if (helper < 0)
        return;
    m_helper = helper;
    m_channel = std::move(channel);
}

FileKeeper::FileKeeper(FileKeeper&& other) noexcept
{
    *this = std::move(other);
}

FileKeeper& FileKeeper::operator=(FileKeeper&& other) noexcept
{
    if (this == &other)
        return *this;
    if (isHeld())
        release(std::chrono::seconds(2));
    m_helper = std::exchange(other.m_helper, -1);
    m_channel = std::move(other.m_channel);
    return *this;
}

FileKeeper::~FileKeeper()
{
    if (isHeld())
        release(std::chrono::seconds(2));
}

int FileKeeper::write(const QByteArray& content, std::chrono::milliseconds waitLimit)
{
    return ask(writeRequest, content, waitLimit);
}

int FileKeeper::clear(std::chrono::milliseconds waitLimit)
{
    return ask(clearRequest, QByteArray(), waitLimit);
}

void FileKeeper::release(std::chrono::milliseconds waitLimit)
{
    if (ask(releaseRequest, QByteArray(), waitLimit) != 0 || !isHeld())
        return;
    m_channel.close();
    if (!LeftHelpers::reapedWithin(m_helper, releasedHelperEnd))
        LeftHelpers::letGo(m_helper);
    m_helper = -1;
}

int FileKeeper::ask(char request, const QByteArray& content, std::chrono::milliseconds waitLimit)
{
    if (!isHeld())
        return EBADF;
    if (content.size() > largestContent)
        return EMSGSIZE;
    const QByteArray message = request + content;
    if (::send(m_channel.get(), message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size()) {
        letGo();
        return EIO;
    }
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    for (;;) {
        pollfd ready{m_channel.get(), POLLIN, 0};
        if (::poll(&ready, 1, pollMilliseconds) > 0) {
            int error = 0;
            const ssize_t got = ::recv(m_channel.get(), &error, sizeof error, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got == ssize_t(sizeof error))
                return error;
            letGo();
            return EIO;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            letGo();
            return ETIMEDOUT;
        }
    }
}

void FileKeeper::letGo()
{
    LeftHelpers::letGo(m_helper);
    m_helper = -1;
    m_channel.close();
}
