/*
 * Opens the work area once and does every check, and the one repair, through that descriptor, so a
 * folder swapped in under the same name meanwhile is neither judged nor changed.
 */
#include "engine/WorkAreaSafety.h"

#include "platform/NoFollow.h"
#include "platform/SystemError.h"
#include "platform/UserName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WorkAreaSafety {

QString problem(const QString& outDir, const QString& area)
{
    const FileDescriptor opened = NoFollow::open(outDir, area, O_RDONLY | O_DIRECTORY);
    // Gone meanwhile, or out of reach: taking the claim says so.
    if (!opened.isOpen())
        return QString();
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0)
        return SystemError::text(errno);
    // Mode 0755 passes here; 0775 leaves the group's write bit (0020) set, so the sticky bit
    // decides.
    const bool othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!othersMayWrite || (info.st_mode & S_ISVTX) != 0)
        return QString();
    if (info.st_uid != ::geteuid()) {
        return QStringLiteral("the work area belongs to %1 and others may remove what is in it (it is not sticky)")
            .arg(UserName::of(info.st_uid));
    }
    // st_mode also holds the file type, so the mask keeps just the permission and special bits:
    // 0775 becomes 01775.
    if (::fchmod(opened.get(), (info.st_mode & 07777) | S_ISVTX) != 0)
        return QStringLiteral("the work area cannot be made sticky: %1").arg(SystemError::text(errno));
    return QString();
}

} // namespace WorkAreaSafety
