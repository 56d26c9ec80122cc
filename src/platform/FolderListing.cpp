#include "platform/FolderListing.h"

#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

enum class EntryKind { file, folder, linkedFolder, gone };

EntryKind kindOf(int folderFd, const char* name)
{
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryKind::gone : EntryKind::file;
    if (S_ISDIR(info.st_mode))
        return EntryKind::folder;
    if (S_ISLNK(info.st_mode) && ::fstatat(folderFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode))
        return EntryKind::linkedFolder;
    return EntryKind::file;
}

} // namespace

FolderListing FolderListing::of(const QString& folder)
{
    FolderListing listing;
    DIR* stream = ::opendir(QFile::encodeName(folder).constData());
    if (!stream) {
        const int error = errno;
        listing.error = SystemError::text(error);
        listing.isGone = error == ENOENT || error == ENOTDIR;
        return listing;
    }
    const int fd = ::dirfd(stream);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        const QByteArray bytes(entry->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        const QString name = QFile::decodeName(bytes);
        if (QFile::encodeName(name) != bytes) {
            listing.unnamable.append(bytes);
            continue;
        }
        switch (kindOf(fd, entry->d_name)) {
        case EntryKind::file:
            listing.files.append(name);
            break;
        case EntryKind::folder:
            listing.folders.append(name);
            break;
        case EntryKind::linkedFolder:
            listing.linkedFolders.append(name);
            break;
        case EntryKind::gone:
            break;
        }
    }
    // readdir ends with errno set when the listing broke off.
    if (errno != 0)
        listing.error = SystemError::text(errno);
    // A listing that was only read has nothing to report on closing.
    ::closedir(stream);
    return listing;
}
