#include "platform/StorageQuery.h"

#include "platform/FileDescriptor.h"
#include "platform/LeftHelpers.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace StorageQuery {

namespace {

// Short waits, so that a stop request is noticed promptly.
constexpr int pollMilliseconds = 50;
constexpr std::chrono::seconds defaultWaitLimit(30);
// How long a helper that answered is waited for to go before it is left to be reaped later.
constexpr std::chrono::milliseconds answeredHelperEnd(20);

// What the helper writes to the caller. Runs in the helper, between fork and
// _exit, where only async-signal-safe calls may be made.
using Question = std::function<void(int answer)>;

void writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= size_t(written);
    }
}

// strlen, which need not be async-signal-safe.
size_t lengthOf(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Whether the entry of folder is a regular file or a link to one.
bool isFileEntry(int folder, const dirent64& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

// Writes the name of every file of folder, each ended by a zero byte.
void writeFileNames(int folder, int out)
{
    std::array<char, 16384> entries{};
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries.data(), entries.size());
        if (got <= 0)
            return;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
            at += entry->d_reclen;
            if (isFileEntry(folder, *entry))
                writeAll(out, entry->d_name, lengthOf(entry->d_name) + 1);
        }
    }
}

// Every descriptor of the helper but its answer's (and a folder it was
// handed, -1 for none) goes, so that a helper the storage holds keeps no
// lock, pipe or terminal of the program's open.
void closeAllBut(int answer, int handedFolder)
{
    const int first = handedFolder < 0 ? answer : std::min(answer, handedFolder);
    const int second = std::max(answer, handedFolder);
    if (first > 0)
        ::close_range(0, unsigned(first) - 1, 0);
    if (second > first + 1)
        ::close_range(unsigned(first) + 1, unsigned(second) - 1, 0);
    ::close_range(unsigned(second) + 1, ~0U, 0);
}

// What the helper wrote until it went; nothing when it had to be left.
std::variant<QByteArray, Unanswered> answerTo(const Question& question, const StopRequested& stopRequested,
                                              int handedFolder = -1)
{
    LeftHelpers::reapGone();
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return QByteArray();
    FileDescriptor answer(ends[0]);
    FileDescriptor helperEnd(ends[1]);
    const pid_t helper = ::fork();
    if (helper == 0) {
        closeAllBut(helperEnd.get(), handedFolder);
        question(helperEnd.get());
        // The answer is complete before a file the question opened is
        // closed, which may take the storage as long again.
        ::close(helperEnd.get());
        ::_exit(0);
    }
    helperEnd.close();
    if (helper < 0)
        return QByteArray();

    const auto deadline = std::chrono::steady_clock::now() + waitLimit();
    QByteArray bytes;
    for (;;) {
        if (stopRequested && stopRequested()) {
            LeftHelpers::letGo(helper);
            return Unanswered::stopped;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            LeftHelpers::letGo(helper);
            return Unanswered::notResponding;
        }
        pollfd ready{answer.get(), POLLIN, 0};
        if (::poll(&ready, 1, pollMilliseconds) <= 0)
            continue;
        std::array<char, 4096> chunk{};
        const ssize_t got = ::read(answer.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(chunk.data(), got);
    }
    // Answered: it ends at once, unless it is still closing what it opened.
    ::kill(helper, SIGKILL);
    if (!LeftHelpers::reapedWithin(helper, int(answeredHelperEnd.count())))
        LeftHelpers::letGo(helper);
    return bytes;
}

// The error number an answer starts with; EIO for an answer cut short (its
// helper was killed by someone else), the fork's error for none at all.
int errorOf(const QByteArray& answer, qsizetype expectedSize)
{
    if (answer.isEmpty())
        return EAGAIN;
    if (answer.size() < expectedSize)
        return EIO;
    int error = 0;
    std::memcpy(&error, answer.constData(), sizeof error);
    return error;
}

} // namespace

std::variant<Status, Unanswered> status(const QString& path, const StopRequested& stopRequested, int handedFolder)
{
    const QByteArray name = QFile::encodeName(path);
    const std::variant<QByteArray, Unanswered> answer = answerTo(
        [&name](int out) {
            Status said;
            if (::stat(name.constData(), &said.info) != 0)
                said.error = errno;
            writeAll(out, &said, sizeof said);
        },
        stopRequested, handedFolder);
    if (const Unanswered* none = std::get_if<Unanswered>(&answer))
        return *none;
    const QByteArray& bytes = std::get<QByteArray>(answer);
    Status said;
    said.error = errorOf(bytes, sizeof said);
    if (bytes.size() == qsizetype(sizeof said))
        std::memcpy(static_cast<void*>(&said), bytes.constData(), sizeof said);
    return said;
}

std::variant<Start, Unanswered> start(const QString& path, int count, const StopRequested& stopRequested)
{
    constexpr int mostBytes = 4096;
    const QByteArray name = QFile::encodeName(path);
    const int wanted = std::clamp(count, 0, mostBytes);
    const std::variant<QByteArray, Unanswered> answer = answerTo(
        [&name, wanted](int out) {
            int error = 0;
            std::array<char, mostBytes> bytes{};
            ssize_t got = 0;
            const int file = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (file < 0)
                error = errno;
            else if ((got = ::read(file, bytes.data(), size_t(wanted))) < 0)
                error = errno;
            writeAll(out, &error, sizeof error);
            if (got > 0)
                writeAll(out, bytes.data(), size_t(got));
        },
        stopRequested);
    if (const Unanswered* none = std::get_if<Unanswered>(&answer))
        return *none;
    const QByteArray& bytes = std::get<QByteArray>(answer);
    Start said;
    said.error = errorOf(bytes, sizeof said.error);
    if (said.error == 0)
        said.bytes = bytes.mid(sizeof said.error);
    return said;
}

std::variant<Reading, Unanswered> read(const QString& path, FileReading reading, const StopRequested& stopRequested,
                                       int handedFolder)
{
    const QByteArray name = QFile::encodeName(path);
    const std::variant<QByteArray, Unanswered> answer = answerTo(
        [&name, reading](int out) {
            const int file = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            const int error = file < 0 ? errno : 0;
            writeAll(out, &error, sizeof error);
            if (file >= 0)
                reading(file, out);
        },
        stopRequested, handedFolder);
    if (const Unanswered* none = std::get_if<Unanswered>(&answer))
        return *none;
    const QByteArray& bytes = std::get<QByteArray>(answer);
    Reading said;
    said.error = errorOf(bytes, sizeof said.error);
    if (said.error == 0)
        said.bytes = bytes.mid(sizeof said.error);
    return said;
}

void writeAnswer(int answer, const void* data, size_t size)
{
    writeAll(answer, data, size);
}

std::variant<Names, Unanswered> fileNames(const QString& folder, const StopRequested& stopRequested)
{
    const QByteArray name = QFile::encodeName(folder);
    const std::variant<QByteArray, Unanswered> answer = answerTo(
        [&name](int out) {
            const int listed = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int error = listed < 0 ? errno : 0;
            writeAll(out, &error, sizeof error);
            if (listed >= 0)
                writeFileNames(listed, out);
        },
        stopRequested);
    if (const Unanswered* none = std::get_if<Unanswered>(&answer))
        return *none;
    const QByteArray& bytes = std::get<QByteArray>(answer);
    Names said;
    said.error = errorOf(bytes, sizeof said.error);
    if (said.error != 0)
        return said;
    for (const QByteArray& file : bytes.mid(sizeof said.error).split('\0')) {
        if (!file.isEmpty())
            said.files.append(QFile::decodeName(file));
    }
    return said;
}

std::chrono::seconds waitLimit()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("FRAMELOOM_STORAGE_WAIT_SECONDS", &ok);
    return ok && seconds > 0 ? std::chrono::seconds(seconds) : defaultWaitLimit;
}

} // namespace StorageQuery
