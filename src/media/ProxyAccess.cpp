#include "media/ProxyAccess.h"

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace ProxyAccess {

mode_t narrowed(mode_t made, gid_t proxyGroup, mode_t sourceMode, gid_t sourceGroup)
{
    const mode_t forOthers = sourceMode & (S_IROTH | S_IWOTH);
    // Read and write for others, moved to the group's place.
    const mode_t othersAsGroup = forOthers << 3;
    const mode_t forGroup = proxyGroup == sourceGroup ? sourceMode & (S_IRGRP | S_IWGRP) : othersAsGroup;
    return made & (S_IRUSR | S_IWUSR | forGroup | forOthers);
}

QString limit(const QString& path, mode_t sourceMode, gid_t sourceGroup)
{
    const FileDescriptor proxy(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made {};
    if (proxy.isOpen() && ::fstat(proxy.get(), &made) == 0
        && ::fchmod(proxy.get(), narrowed(made.st_mode, made.st_gid, sourceMode, sourceGroup)) == 0)
        return QString();
    // The file is this program's own: only a file system that fixes the
    // permissions of everything on it at its mount (FAT, exFAT) refuses.
    if (proxy.isOpen() && (errno == EPERM || errno == ENOTSUP))
        return QString();
    return QStringLiteral("the proxy's permissions could not be set to its source's: %1").arg(SystemError::text(errno));
}

} // namespace ProxyAccess
