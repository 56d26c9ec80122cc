#include "platform/LockReach.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

namespace LockReach {

namespace {

// FUSE file systems that take no part in locking: the kernel keeps their locks on this machine.
const QStringList lockLessFuseTypes = {QStringLiteral("sshfs"), QStringLiteral("rclone"), QStringLiteral("s3fs"),
                                       QStringLiteral("gcsfuse"), QStringLiteral("goofys")};

// A mount point as /proc/self/mountinfo writes it: a space as "\040", a tab
// as "\011", a line break as "\012", a backslash as "\134".
QByteArray unescaped(const QByteArray& field)
{
    QByteArray plain;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const bool escape = field[i] == '\\' && i + 3 < field.size();
        bool isOctal = false;
        const int code = escape ? field.mid(i + 1, 3).toInt(&isOctal, 8) : 0;
        if (escape && isOctal) {
            plain.append(static_cast<char>(code));
            i += 3;
        } else {
            plain.append(field[i]);
        }
    }
    return plain;
}

struct Mount {
    QByteArray point;
    QString type;
    QString superOptions;
};

// The mount that holds path: of those whose mount point path lies in, the
// last one of the longest point (a later mount hides an earlier one there).
// Read from the mount table alone, so that a mount that stops answering
// holds nobody up.
std::optional<Mount> mountHolding(const QByteArray& path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Mount> holding;
    // "36 35 0:52 / /mnt/shoot rw,relatime - fuse.sshfs render@storage:/srv rw,user_id=0"
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (separator < 5 || separator + 3 >= fields.size())
            continue;
        const QByteArray point = unescaped(fields.at(4));
        const bool inside = path == point || point == "/" || path.startsWith(point + '/');
        if (inside && (!holding || point.size() >= holding->point.size()))
            holding = Mount{point, QString::fromUtf8(fields.at(separator + 1)), QString::fromUtf8(fields.at(separator + 3))};
    }
    return holding;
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
    const std::optional<Mount> mount = mountHolding(QFile::encodeName(QDir::cleanPath(path)));
    if (!mount)
        return std::nullopt;
    return staysOnThisMachine(mount->type, mount->superOptions);
}

} // namespace LockReach
