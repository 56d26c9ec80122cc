#include "platform/LockHolder.h"

#include "platform/UserName.h"

#include <QByteArrayList>
#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The holder of a line of /proc/locks ("1: FLOCK  ADVISORY  READ 4242
// fe:00:123 0 EOF") when the lock is on the file seen as info; 0 for any
// other line, and for a process that waits for a lock ("1: -> FLOCK ...").
pid_t holderOf(const QByteArray& line, const struct stat& info)
{
    const QByteArrayList fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields.at(1) == "->")
        return 0;
    const QByteArrayList where = fields.at(5).split(':');
    if (where.size() != 3)
        return 0;
    bool ok = true;
    const bool same = where.at(0).toUInt(&ok, 16) == major(info.st_dev) && ok
        && where.at(1).toUInt(&ok, 16) == minor(info.st_dev) && ok
        && where.at(2).toULongLong(&ok) == info.st_ino && ok;
    const pid_t pid = fields.at(4).toInt(&ok);
    return same && ok && pid > 0 ? pid : 0;
}

// The user a process runs as: the owner of its folder in /proc.
QString userOf(pid_t pid)
{
    struct stat process {};
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    return ::stat(folder.constData(), &process) == 0 ? UserName::of(process.st_uid) : QString();
}

} // namespace

namespace LockHolder {

QString describe(int fd)
{
    struct stat info {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &info) != 0 || !locks.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const pid_t pid = holderOf(line, info);
        if (pid == 0 || pid == ::getpid())
            continue;
        const QString user = userOf(pid);
        if (user.isEmpty())
            return QStringLiteral("pid %1").arg(pid);
        return QStringLiteral("pid %1, user %2").arg(pid).arg(user);
    }
    return QString();
}

} // namespace LockHolder
