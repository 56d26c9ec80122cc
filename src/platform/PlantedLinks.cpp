/*
 * Walks a path from "/" one name at a time, keeping the part already resolved apart from the names
 * still to come. A link's target is put in front of those names, so links inside targets go
 * through the same ownership check. The walk ends when no names are left, at a part that cannot be
 * followed further, or at a refused link.
 */
#include "platform/PlantedLinks.h"

#include "platform/UserName.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace PlantedLinks {

namespace {

// As many as the system follows in one path before it gives up (ELOOP).
constexpr int mostLinks = 40;

QStringList partsOf(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString joined(const QString& folder, const QString& name)
{
    return folder == u'/' ? u'/' + name : folder + u'/' + name;
}

QString parentOf(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    // The parent of "/a", and of "/" itself, is "/", so surplus ".." parts stay at the root.
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// What follows a part that is not there, taken as written.
QString withRest(QString path, const QStringList& rest)
{
    for (const QString& name : rest)
        path = joined(path, name);
    return QDir::cleanPath(path);
}

// Whether a link with owner, in the folder described by holder, is followed.
bool isFollowed(uid_t owner, const struct stat& holder)
{
    // In /tmp, mode 1777 and owned by root, a link of uid 1001 is refused to uid 1000, while
    // root's is followed.
    const bool othersMayPlant = (holder.st_mode & (S_IWOTH | S_ISVTX)) != 0;
    return !othersMayPlant || owner == ::geteuid() || owner == holder.st_uid;
}

std::optional<QString> targetOf(const QString& link)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), target.data(), target.size());
    // readlink cuts a long target without an error, so a completely filled buffer counts as a
    // failure.
    if (length < 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return QFile::decodeName(target);
}

} // namespace

Resolved resolve(const QString& absolutePath)
{
    QString reached = QStringLiteral("/");
    QStringList rest = partsOf(absolutePath);
    int links = 0;
    while (!rest.isEmpty()) {
        const QString name = rest.takeFirst();
        if (name == u'.')
            continue;
        // Links before ".." are already resolved, so this leaves the folder really reached, not
        // the one written.
        if (name == u"..") {
            reached = parentOf(reached);
            continue;
        }
        const QString next = joined(reached, name);
        struct stat entry {};
        if (::lstat(QFile::encodeName(next).constData(), &entry) != 0)
            return {withRest(next, rest), std::nullopt};
        if (!S_ISLNK(entry.st_mode)) {
            reached = next;
            continue;
        }
        struct stat holder {};
        const std::optional<QString> target = targetOf(next);
        if (++links > mostLinks || !target || ::stat(QFile::encodeName(reached).constData(), &holder) != 0)
            return {withRest(next, rest), std::nullopt};
        if (!isFollowed(entry.st_uid, holder))
            return {QString(), Refusal{next, entry.st_uid, reached}};
        // reached is still the folder holding the link, where a relative target starts: "../b" met
        // in "/x/y" leads to "/x/b". An absolute target starts over from "/".
        rest = partsOf(*target) + rest;
        if (target->startsWith(u'/'))
            reached = QStringLiteral("/");
    }
    return {reached, std::nullopt};
}

QString explanation(const Refusal& refusal)
{
    // One arg call fills all three places in a single pass, so a "%2" inside a file name is not
    // replaced.
    return QStringLiteral("%1 is a link that %2 put in %3, a folder anyone may write to or a sticky one: only your "
                          "own links there, and its owner's, are followed.")
        .arg(refusal.link, UserName::of(refusal.owner), refusal.folder);
}

} // namespace PlantedLinks
