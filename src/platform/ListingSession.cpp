#include "platform/ListingSession.h"

#include "platform/LeftHelpers.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Kind = ListingSession::Listing::Kind;

// Short waits, so that a stop request is noticed promptly.
constexpr int pollMilliseconds = 50;
// How long a helper whose session ended is waited for to go before it is left to be reaped later.
constexpr int endedHelperEnd = 20;
// The record that ends each answer, and the one that says the listing broke off.
constexpr char endRecord = 'z';
constexpr char brokenOffRecord = 'e';
constexpr qsizetype headerSize = sizeof(int) + sizeof(dev_t) + sizeof(ino_t);
constexpr qsizetype recordHead = 1 + sizeof(uint32_t);

// What follows runs in the helper, between fork and _exit, where only
// async-signal-safe calls may be made.

bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

size_t lengthOf(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// One entry of an answer: its kind, the length of its bytes, and the bytes.
void writeRecord(int out, char kind, const void* bytes, uint32_t size)
{
    writeAll(out, &kind, 1);
    writeAll(out, &size, sizeof size);
    writeAll(out, bytes, size);
}

// The kind of the entry name of folder; 0 when it went.
char kindOf(int folder, const char* name)
{
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : char(Kind::file);
    if (S_ISDIR(info.st_mode))
        return char(Kind::folder);
    if (S_ISLNK(info.st_mode) && ::fstatat(folder, name, &info, 0) == 0 && S_ISDIR(info.st_mode))
        return char(Kind::linkedFolder);
    return char(Kind::file);
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void writeEntries(int folder, int out)
{
    std::array<char, 16384> entries{};
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries.data(), entries.size());
        if (got < 0) {
            const int error = errno;
            writeRecord(out, brokenOffRecord, &error, sizeof error);
            return;
        }
        if (got == 0)
            return;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
            at += entry->d_reclen;
            const char kind = isDotEntry(entry->d_name) ? 0 : kindOf(folder, entry->d_name);
            if (kind != 0)
                writeRecord(out, kind, entry->d_name, uint32_t(lengthOf(entry->d_name)));
        }
    }
}

void writeListing(const char* path, int out)
{
    const int listed = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    const int error = listed < 0 || ::fstat(listed, &info) != 0 ? errno : 0;
    writeAll(out, &error, sizeof error);
    writeAll(out, &info.st_dev, sizeof info.st_dev);
    writeAll(out, &info.st_ino, sizeof info.st_ino);
    if (error == 0)
        writeEntries(listed, out);
    if (listed >= 0)
        ::close(listed);
    writeRecord(out, endRecord, nullptr, 0);
}

// Answers each folder asked for, until the program ends the session.
[[noreturn]] void answerRequests(int channel)
{
    std::array<char, PATH_MAX> path{};
    for (;;) {
        uint32_t size = 0;
        if (!readAll(channel, &size, sizeof size) || size >= path.size() || !readAll(channel, path.data(), size))
            ::_exit(0);
        path[size] = '\0';
        writeListing(path.data(), channel);
    }
}

// Every descriptor of the helper but its channel goes, so that a helper the
// storage holds keeps no lock, pipe or terminal of the program's open.
void closeAllBut(int kept)
{
    if (kept > 0)
        ::close_range(0, unsigned(kept) - 1, 0);
    ::close_range(unsigned(kept) + 1, ~0U, 0);
}

// Whether bytes, walked from walked on, reach the record that ends an answer.
bool reachesEnd(const QByteArray& bytes, qsizetype& walked)
{
    walked = std::max(walked, headerSize);
    while (bytes.size() - walked >= recordHead) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.constData() + walked + 1, sizeof size);
        if (bytes.at(walked) == endRecord)
            return true;
        if (bytes.size() - walked - recordHead < qsizetype(size))
            return false;
        walked += recordHead + qsizetype(size);
    }
    return false;
}

ListingSession::Listing parsed(const QByteArray& bytes)
{
    ListingSession::Listing said;
    if (bytes.isNull() || bytes.size() < headerSize) {
        said.error = EIO;
        return said;
    }
    std::memcpy(&said.error, bytes.constData(), sizeof said.error);
    std::memcpy(&said.device, bytes.constData() + sizeof said.error, sizeof said.device);
    std::memcpy(&said.inode, bytes.constData() + sizeof said.error + sizeof said.device, sizeof said.inode);
    qsizetype at = headerSize;
    for (;;) {
        uint32_t size = 0;
        if (bytes.size() - at < recordHead) {
            // Cut short: its helper went before the answer was whole.
            said.brokenOff = EIO;
            return said;
        }
        const char kind = bytes.at(at);
        std::memcpy(&size, bytes.constData() + at + 1, sizeof size);
        at += recordHead;
        if (kind == endRecord)
            return said;
        if (bytes.size() - at < qsizetype(size)) {
            said.brokenOff = EIO;
            return said;
        }
        const QByteArray record = bytes.mid(at, size);
        at += size;
        if (kind == brokenOffRecord && record.size() == qsizetype(sizeof said.brokenOff))
            std::memcpy(&said.brokenOff, record.constData(), sizeof said.brokenOff);
        else
            said.entries.append({Kind(kind), record});
    }
}

} // namespace

ListingSession::ListingSession(StorageQuery::StopRequested stopRequested)
    : m_stopRequested(std::move(stopRequested))
{
}

ListingSession::~ListingSession()
{
    if (m_helper <= 0)
        return;
    // The helper reads the end of its channel and goes.
    m_channel.close();
    if (!LeftHelpers::reapedWithin(m_helper, endedHelperEnd))
        LeftHelpers::letGo(m_helper);
}

bool ListingSession::startHelper()
{
    LeftHelpers::reapGone();
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return false;
    FileDescriptor channel(ends[0]);
    const FileDescriptor helperEnd(ends[1]);
    const pid_t helper = ::fork();
    if (helper == 0) {
        closeAllBut(helperEnd.get());
        answerRequests(helperEnd.get());
    }
    if (helper < 0)
        return false;
    m_helper = helper;
    m_channel = std::move(channel);
    return true;
}

void ListingSession::letGo()
{
    LeftHelpers::letGo(m_helper);
    m_helper = -1;
    m_channel.close();
}

std::variant<ListingSession::Listing, StorageQuery::Unanswered> ListingSession::listing(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (name.size() >= PATH_MAX)
        return Listing{ENAMETOOLONG, 0, 0, {}, 0};
    if (m_helper <= 0 && !startHelper())
        return Listing{EAGAIN, 0, 0, {}, 0};
    const auto size = uint32_t(name.size());
    if (!writeAll(m_channel.get(), &size, sizeof size) || !writeAll(m_channel.get(), name.constData(), size)) {
        letGo();
        return Listing{EIO, 0, 0, {}, 0};
    }
    const auto deadline = std::chrono::steady_clock::now() + StorageQuery::waitLimit();
    QByteArray bytes;
    qsizetype walked = 0;
    while (!reachesEnd(bytes, walked)) {
        if (m_stopRequested && m_stopRequested()) {
            letGo();
            return StorageQuery::Unanswered::stopped;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            letGo();
            return StorageQuery::Unanswered::notResponding;
        }
        pollfd ready{m_channel.get(), POLLIN, 0};
        if (::poll(&ready, 1, pollMilliseconds) <= 0)
            continue;
        std::array<char, 65536> chunk{};
        const ssize_t got = ::read(m_channel.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Its helper went (killed by someone else): what it said is cut short.
            letGo();
            break;
        }
        bytes.append(chunk.data(), got);
    }
    return parsed(bytes);
}
