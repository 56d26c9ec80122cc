#include "platform/LockReach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace LockReach {

namespace {

// statfs's f_type of FUSE and NFS file systems (linux/magic.h).
constexpr unsigned long fuseMagic = 0x65735546;
constexpr unsigned long nfsMagic = 0x6969;

// FUSE file systems that take no part in locking: the kernel keeps their locks on this machine.
const QStringList lockLessFuseTypes = {QStringLiteral("sshfs"), QStringLiteral("rclone"), QStringLiteral("s3fs"),
                                       QStringLiteral("gcsfuse"), QStringLiteral("goofys")};

// The existing folder or file nearest to path, path itself included.
QString nearestExisting(const QString& path)
{
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current) && current != QDir::rootPath())
        current = QFileInfo(current).path();
    return current;
}

// The type and file-system options of the mount whose device is device, from
// /proc/self/mountinfo: "36 35 0:52 / /mnt rw - fuse.sshfs user@host:/ rw,...".
std::optional<QStringList> mountOf(dev_t device)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString wanted = QStringLiteral("%1:%2").arg(major(device)).arg(minor(device));
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u' ');
        const qsizetype separator = fields.indexOf(QStringLiteral("-"));
        if (fields.size() > 2 && fields.at(2) == wanted && separator > 0 && separator + 3 < fields.size())
            return QStringList{fields.at(separator + 1), fields.at(separator + 3)};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> staysOnThisMachine(const QString& type, const QString& superOptions)
{
    const QString fusePrefix = QStringLiteral("fuse.");
    if (type.startsWith(fusePrefix) && lockLessFuseTypes.contains(type.mid(fusePrefix.size())))
        return type.mid(fusePrefix.size());
    if (type != QStringLiteral("nfs") && type != QStringLiteral("nfs4"))
        return std::nullopt;
    for (const QString& option : superOptions.split(u',')) {
        if (option == QStringLiteral("local_lock=flock") || option == QStringLiteral("local_lock=all")
            || option == QStringLiteral("nolock"))
            return QStringLiteral("NFS mounted with %1").arg(option);
    }
    return std::nullopt;
}

std::optional<QString> staysOnThisMachine(const QString& path)
{
    const QByteArray existing = QFile::encodeName(nearestExisting(path));
    struct statfs fileSystem {};
    struct stat info {};
    if (::statfs(existing.constData(), &fileSystem) != 0 || ::stat(existing.constData(), &info) != 0)
        return std::nullopt;
    const auto magic = static_cast<unsigned long>(fileSystem.f_type);
    if (magic != fuseMagic && magic != nfsMagic)
        return std::nullopt;
    const std::optional<QStringList> mount = mountOf(info.st_dev);
    if (!mount)
        return std::nullopt;
    return staysOnThisMachine(mount->at(0), mount->at(1));
}

} // namespace LockReach
