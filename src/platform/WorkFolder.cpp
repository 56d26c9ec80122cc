#include "platform/WorkFolder.h"

#include "platform/NoFollow.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int randomLength = 6;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString randomName(const QString& prefix)
{
    // sizeof counts the closing zero byte, so one is taken off: 63 - 1 = 62 letters and digits,
    // drawn with indices 0 to 61.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = prefix;
    for (int i = 0; i < randomLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// The folder that was just made: ours, private, and not swapped for anything else.
bool isOurPrivateFolder(int fd)
{
    // 077 covers the permission bits of group and others: 0700 leaves 0 and passes, 0750 leaves
    // 050 and fails.
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

// Whether path leads to the folder open at fd. Through /proc/self it does not
// where /proc is missing or counts a PID namespace this program is not in.
bool leadsTo(const QString& path, int fd)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

WorkFolder WorkFolder::make(const QString& root, const QString& area, const QString& prefix)
{
    WorkFolder folder;
    folder.m_areaFd = NoFollow::open(root, area, O_RDONLY | O_DIRECTORY);
    if (!folder.m_areaFd.isOpen()) {
        folder.m_problem = SystemError::text(errno);
        return folder;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = randomName(prefix);
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkdirat(folder.m_areaFd.get(), encoded.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            folder.m_problem = SystemError::text(errno);
            return folder;
        }
        FileDescriptor made(::openat(folder.m_areaFd.get(), encoded.constData(), folderFlags));
        if (!made.isOpen() || !isOurPrivateFolder(made.get())) {
            folder.m_problem = made.isOpen() ? QStringLiteral("the new work folder was replaced") : SystemError::text(errno);
            return folder;
        }
        folder.m_fd = std::move(made);
        folder.m_area = area;
        folder.m_name = name;
        if (!leadsTo(folder.path(), folder.m_fd.get())) {
            folder.remove();
            folder.m_problem = QStringLiteral("its folders cannot be reached through /proc/self/fd: /proc is not "
                                              "mounted, or counts the processes of another PID namespace");
        }
        return folder;
    }
    folder.m_problem = SystemError::text(EEXIST);
    return folder;
}

void WorkFolder::removeEarlier(const QString& root, const QString& area, const QString& prefix)
{
    FileDescriptor areaFolder = NoFollow::open(root, area, O_RDONLY | O_DIRECTORY);
    if (!areaFolder.isOpen())
        return;
    DIR* listing = ::fdopendir(areaFolder.get());
    if (!listing)
        return;
    // The listing owns the descriptor from here on.
    areaFolder.release();
    // Names are gathered first and removed after the listing is closed, so the folder does not
    // change while it is being read.
    QStringList earlier;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() == prefix.size() + randomLength && name.startsWith(prefix))
            earlier << name;
    }
    // A listing that was only read has nothing to report on closing.
    ::closedir(listing);
    for (const QString& name : earlier) {
        const QString path = area + QLatin1Char('/') + name;
        if (NoFollow::kindOf(root, path) == NoFollow::Kind::folder)
            NoFollow::removeTree(root, path);
    }
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
{
    *this = std::move(other);
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept
{
    if (this == &other)
        return *this;
    remove();
    m_areaFd = std::move(other.m_areaFd);
    m_fd = std::move(other.m_fd);
    m_area = std::move(other.m_area);
    m_name = std::move(other.m_name);
    m_problem = std::move(other.m_problem);
    return *this;
}

WorkFolder::~WorkFolder()
{
    remove();
}

QString WorkFolder::path() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd.get());
}

QString WorkFolder::pathFor(const QString& name) const
{
    return path() + QLatin1Char('/') + name;
}

QString WorkFolder::shown(const QString& text) const
{
    // Not the start of another descriptor's number: fd 7 is no part of fd 71.
    const QRegularExpression throughDescriptor(QRegularExpression::escape(path()) + QStringLiteral("(?![0-9])"));
    return QString(text).replace(throughDescriptor, shownPath());
}

QString WorkFolder::shownPath() const
{
    return m_area + QLatin1Char('/') + m_name;
}

void WorkFolder::remove()
{
    if (m_fd.isOpen()) {
        // Emptied through the descriptor, so only what is really ours goes.
        NoFollow::emptyOpenFolder(m_fd.get());
        // unlinkat() with AT_REMOVEDIR takes only an empty folder, named relative to the area, so
        // the contents go before it and the area's descriptor closes last.
        m_fd.close();
        // A folder that cannot go now is left to the claim's next holder, who removes it as an earlier job's.
        ::unlinkat(m_areaFd.get(), QFile::encodeName(m_name).constData(), AT_REMOVEDIR);
    }
    m_areaFd.close();
}

void WorkFolder::leave()
{
    m_fd.close();
    m_areaFd.close();
}
