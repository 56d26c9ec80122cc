/*
 * Tells from a file's status whether it can be a source, and from its name and first four bytes
 * whether it is AppleDouble metadata.
 */
#include "media/SourceKind.h"

#include "platform/FileDescriptor.h"

#include <QFile>

#include <QFileInfo>

#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SourceKind {

std::optional<QString> notARegularFile(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    // Reached by elimination: a status taken through links leaves only sockets here.
    return QStringLiteral("a socket");
}

bool isAppleDouble(const QString& path)
{
    // The name is tested first, so a file called A001.MOV is never opened.
    if (!QFileInfo(path).fileName().startsWith(QStringLiteral("._")))
        return false;
    // Non-blocking: a FIFO of that name must not hold the caller.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return false;
    struct stat info {};
    std::array<unsigned char, 4> magic{};
    // The status comes from the open descriptor, so the file checked is the very one read.
    const bool isFile = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    // A file shorter than four bytes gives a short read and so false.
    const bool read = isFile && ::read(file.get(), magic.data(), magic.size()) == static_cast<ssize_t>(magic.size());
    return read && magic == std::array<unsigned char, 4>{0x00, 0x05, 0x16, 0x07};
}

} // namespace SourceKind
