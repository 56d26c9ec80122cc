#include "platform/SharedAccess.h"

#include "platform/NoFollow.h"
#include "platform/SystemError.h"
#include "platform/UserName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace SharedAccess {

namespace {

// A file or folder of another user that refuses to be opened or to take a
// new name is tried again while it is new, for at most a while: its maker
// opens it up right after making it, but a busy machine can hold the maker
// back between the two for longer than a moment.
constexpr std::chrono::seconds newFor(3);
constexpr std::chrono::milliseconds refusalPause(10);
// How long a path out of reach is asked after again.
constexpr int reachAttempts = 100;
constexpr std::chrono::milliseconds reachPause(10);

// Whether what is at path was made, or its permissions changed, within newFor.
bool isNew(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - info.st_ctim.tv_sec < newFor.count();
}

// Waits a moment before path, refused with error since the first try at
// since, is tried again, or says it is not to be tried again: a refusal of
// what is not new (path, or the folder that would hold it) stands at once.
bool triesAgain(int error, const QString& path, std::chrono::steady_clock::time_point since)
{
    if (error != EACCES || std::chrono::steady_clock::now() - since >= newFor)
        return false;
    if (!isNew(path) && !isNew(QFileInfo(path).path()))
        return false;
    std::this_thread::sleep_for(refusalPause);
    return true;
}

// The permissions of one class (others, the lowest three bits) that a
// sharer of a file or a folder needs.
mode_t neededBy(const struct stat& info)
{
    return S_ISDIR(info.st_mode) ? mode_t(S_IRWXO) : mode_t(S_IROTH | S_IWOTH);
}

// Opens up the file just made at fd to the users of the folder that holds it.
void openUpInFolder(int fd, const QString& root, const QString& path)
{
    const FileDescriptor folder = NoFollow::open(root, QFileInfo(path).path(), O_RDONLY | O_DIRECTORY);
    struct stat info {};
    if (folder.isOpen() && ::fstat(folder.get(), &info) == 0)
        openUp(fd, info);
}

} // namespace

bool takeFoldersGroup(int fd, const struct stat& folder)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    return info.st_gid == folder.st_gid || ::fchown(fd, uid_t(-1), folder.st_gid) == 0;
}

bool isFreshFolder(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    FileDescriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    DIR* listing = copy.isOpen() ? ::fdopendir(copy.get()) : nullptr;
    if (!listing)
        return false;
    // The listing owns the copy from here on.
    copy.release();
    bool empty = true;
    while (const dirent* entry = ::readdir(listing))
        empty = empty && (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0);
    // A listing that was only read has nothing to report on closing.
    ::closedir(listing);
    return empty;
}

QString openUp(int fd, const struct stat& folder)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return SystemError::text(errno);
    if (info.st_uid != ::geteuid())
        return QString();
    const mode_t needed = neededBy(info);
    mode_t added = 0;
    if (folder.st_mode & S_IWOTH)
        added |= needed;
    if ((folder.st_mode & S_IWGRP) && takeFoldersGroup(fd, folder))
        added |= needed << 3;
    // Taking the group may have changed the mode.
    if (::fstat(fd, &info) != 0)
        return SystemError::text(errno);
    const mode_t mode = info.st_mode & 07777;
    if ((mode | added) == mode || ::fchmod(fd, mode | added) == 0)
        return QString();
    return SystemError::text(errno);
}

FileDescriptor open(const QString& root, const QString& path, int flags)
{
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        FileDescriptor existing = NoFollow::open(root, path, flags);
        if (existing.isOpen())
            return existing;
        const int error = errno;
        if (triesAgain(error, path, since))
            continue;
        if (error != ENOENT) {
            errno = error;
            return existing;
        }
        FileDescriptor created = NoFollow::open(root, path, flags | O_CREAT | O_EXCL);
        if (created.isOpen()) {
            openUpInFolder(created.get(), root, path);
            return created;
        }
        if (errno != EEXIST)
            return created;
    }
}

bool makeFolder(const QString& root, const QString& path, mode_t mode)
{
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        if (NoFollow::makeFolder(root, path, mode))
            return true;
        const int error = errno;
        if (!triesAgain(error, path, since)) {
            errno = error;
            return false;
        }
    }
}

NoFollow::Kind kindOf(const QString& root, const QString& path)
{
    for (int attempt = 1;; ++attempt) {
        const NoFollow::Kind kind = NoFollow::kindOf(root, path);
        if (kind != NoFollow::Kind::inaccessible || errno != EACCES || attempt >= reachAttempts)
            return kind;
        std::this_thread::sleep_for(reachPause);
    }
}

QString whyRefused(const QString& path, int error)
{
    const QString words = SystemError::text(error);
    if (error != EACCES && error != EPERM)
        return words;
    struct stat info {};
    QString inTheWay = path;
    if (::lstat(QFile::encodeName(inTheWay).constData(), &info) != 0) {
        inTheWay = QFileInfo(path).path();
        if (::lstat(QFile::encodeName(inTheWay).constData(), &info) != 0)
            return words;
    }
    if (info.st_uid == ::geteuid())
        return words;
    return QStringLiteral("%1 (%2 belongs to %3, and others may not write to it)")
        .arg(words, QFileInfo(inTheWay).fileName(), UserName::of(info.st_uid));
}

} // namespace SharedAccess
