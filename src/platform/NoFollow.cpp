/*
 * Reaches files and folders below a root through open folder descriptors instead of whole paths. A
 * call that takes a path first walks from root to the folder holding the last name, then makes its
 * system call relative to that descriptor, so a folder on the way that is swapped for a link after
 * the walk cannot lead it elsewhere. A failed walk leaves its reason in errno. Deleting a tree
 * works the same way, descending from one open folder into the next.
 */
#include "platform/NoFollow.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace NoFollow {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder that holds path's last name, opened name by name from root
// without following a link, and that last name. An invalid descriptor, with
// errno set, when a folder on the way is missing or a link.
struct Parent {
    FileDescriptor folder;
    QByteArray name;
};

Parent parentOf(const QString& root, const QString& path)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath == cleanRoot) {
        // root itself: its own folder is the user's.
        const qsizetype slash = cleanRoot.lastIndexOf(QLatin1Char('/'));
        // For root "/srv/out" this gives "/srv", with "out" as the name; for "/out" the slash is
        // at 0 and the folder is "/". Links above root are accepted, hence no O_NOFOLLOW in this
        // open.
        const QString above = slash <= 0 ? QStringLiteral("/") : cleanRoot.left(slash);
        return {FileDescriptor(::open(QFile::encodeName(above).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                QFile::encodeName(cleanRoot.mid(slash + 1))};
    }
    // The added slash keeps "/srv/out2/a" from passing as inside "/srv/out". cleanPath has already
    // folded any "..", so "/srv/out/../x" is turned away here too.
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/'))) {
        errno = EINVAL;
        return {FileDescriptor(), QByteArray()};
    }
    FileDescriptor folder(::open(QFile::encodeName(cleanRoot).constData(), folderFlags));
    const QStringList names = cleanPath.mid(cleanRoot.size() + 1).split(QLatin1Char('/'));
    // The last name stays unopened: for "/srv/out/a/b/c" the loop opens a, then b, and b's
    // descriptor is returned with the name "c". A failed open ends the walk.
    for (qsizetype i = 0; i + 1 < names.size() && folder.get() >= 0; ++i)
        folder = FileDescriptor(::openat(folder.get(), QFile::encodeName(names[i]).constData(), folderFlags));
    return {std::move(folder), QFile::encodeName(names.last())};
}

Kind kindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return Kind::link;
    if (S_ISREG(mode))
        return Kind::file;
    if (S_ISDIR(mode))
        return Kind::folder;
    return Kind::other;
}

// Empties the open folder, never following a link, then closes it.
bool emptyFolder(FileDescriptor folder)
{
    // fdopendir takes the descriptor over only when it succeeds, so folder keeps it until the
    // release below.
    DIR* listing = ::fdopendir(folder.get());
    if (!listing)
        return false;
    // The listing owns the descriptor from here on.
    const int fd = folder.release();
    bool emptied = true;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // Opening with folderFlags refuses a link put here since fstatat. The inner folder
            // must be emptied before it can be removed, and emptied stands last in the condition
            // so that one failure does not keep later entries from being removed.
            FileDescriptor inner(::openat(fd, name, folderFlags));
            emptied = inner.isOpen() && emptyFolder(std::move(inner)) && ::unlinkat(fd, name, AT_REMOVEDIR) == 0
                && emptied;
        } else {
            emptied = ::unlinkat(fd, name, 0) == 0 && emptied;
        }
    }
    // A listing that was only read has nothing to report on closing.
    ::closedir(listing);
    return emptied;
}

} // namespace

Kind kindOf(const QString& root, const QString& path)
{
    struct stat info {};
    int error = 0;
    {
        // The block ends the parent's life before errno is set again below, so that closing its
        // folder cannot overwrite the reason.
        const Parent parent = parentOf(root, path);
        if (parent.folder.get() < 0
            || ::fstatat(parent.folder.get(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            error = errno;
    }
    if (error == 0)
        return kindOfMode(info.st_mode);
    errno = error;
    // ENOTDIR means that a name on the way is no folder, so nothing can be at path.
    if (error == ENOENT || error == ENOTDIR)
        return Kind::missing;
    return error == EACCES || error == EPERM ? Kind::inaccessible : Kind::other;
}

FileDescriptor open(const QString& root, const QString& path, int flags, mode_t mode)
{
    const Parent parent = parentOf(root, path);
    if (parent.folder.get() < 0)
        return FileDescriptor();
    // O_NOFOLLOW guards the last name only; parentOf has guarded those between root and it. mode
    // matters only when flags create a file.
    return FileDescriptor(::openat(parent.folder.get(), parent.name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

QByteArray readAt(int fd, qint64 offset, qsizetype maxBytes)
{
    QByteArray content(maxBytes, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < maxBytes) {
        // pread may return less than asked, so each turn asks for the remainder: with maxBytes 10
        // and 6 bytes left in the file, the first read gives 6, the next 0, and the result is cut
        // to 6.
        const ssize_t got = ::pread(fd, content.data() + filled, maxBytes - filled, offset + filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    return content;
}

bool isAt(int fd, const QString& root, const QString& path)
{
    const Parent parent = parentOf(root, path);
    struct stat opened {};
    struct stat named {};
    // Device and inode number together identify a file. While fd is open its inode number cannot
    // be given to a new file, so a match is no coincidence.
    return parent.folder.get() >= 0 && ::fstat(fd, &opened) == 0
        && ::fstatat(parent.folder.get(), parent.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool removeFile(const QString& root, const QString& path)
{
    const Parent parent = parentOf(root, path);
    if (parent.folder.get() < 0)
        return errno == ENOENT;
    // A file already gone counts as removed. Without AT_REMOVEDIR a folder at path is refused.
    return ::unlinkat(parent.folder.get(), parent.name.constData(), 0) == 0 || errno == ENOENT;
}

bool removeTree(const QString& root, const QString& path)
{
    const Parent parent = parentOf(root, path);
    if (parent.folder.get() < 0)
        return errno == ENOENT;
    FileDescriptor folder(::openat(parent.folder.get(), parent.name.constData(), folderFlags));
    // A link or plain file at path fails to open as a folder, so it is kept and the result is
    // false.
    if (folder.get() < 0)
        return errno == ENOENT;
    return emptyFolder(std::move(folder)) && ::unlinkat(parent.folder.get(), parent.name.constData(), AT_REMOVEDIR) == 0;
}

bool emptyOpenFolder(int fd)
{
    // emptyFolder closes the descriptor it is given, so it gets a duplicate and the caller's fd
    // stays open.
    FileDescriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen())
        return false;
    // The copy shares the listing position; start from the top.
    if (::lseek(copy.get(), 0, SEEK_SET) != 0)
        return false;
    return emptyFolder(std::move(copy));
}

bool removeEmptyFolder(const QString& root, const QString& path)
{
    const Parent parent = parentOf(root, path);
    return parent.folder.get() >= 0 && ::unlinkat(parent.folder.get(), parent.name.constData(), AT_REMOVEDIR) == 0;
}

bool makeFolder(const QString& root, const QString& path, mode_t mode)
{
    const Parent parent = parentOf(root, path);
    // Only the last name is made; the folders before it must exist. The process's umask is taken
    // off mode.
    return parent.folder.get() >= 0 && ::mkdirat(parent.folder.get(), parent.name.constData(), mode) == 0;
}

QString rename(const QString& root, const QString& from, const QString& to)
{
    const Parent source = parentOf(root, from);
    const Parent target = parentOf(root, to);
    if (source.folder.get() >= 0 && target.folder.get() >= 0
        && ::renameat(source.folder.get(), source.name.constData(), target.folder.get(), target.name.constData()) == 0)
        return QString();
    return SystemError::text(errno);
}

} // namespace NoFollow
