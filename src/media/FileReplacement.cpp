/*
 * Moves a finished file to its final name through an open descriptor of the target folder. Both
 * public functions share one path and differ only in whether an existing file may be replaced. On
 * failure the finished file is deleted and the system's error becomes the returned text.
 */
#include "media/FileReplacement.h"

#include "platform/NoFollow.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Without RENAME_NOREPLACE (some network file systems), a hard link never
// replaces either; the finished file's own name then goes.
bool moveWithoutReplacing(const QByteArray& from, int toFolder, const QByteArray& to)
{
    // The kernel checks for the name and moves the file in one step; a separate check beforehand
    // would leave a gap in which another file could appear and be overwritten.
    if (::renameat2(AT_FDCWD, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean that the flag is not supported here. Any other, such as EEXIST for a
    // name already taken, is final and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::linkat(AT_FDCWD, from.constData(), toFolder, to.constData(), 0) != 0)
        return false;
    // A name left behind is in the job's private work folder, which goes with the job.
    ::unlink(from.constData());
    return true;
}

bool moveReplacing(const QByteArray& from, int toFolder, const QByteArray& to)
{
    return ::renameat(AT_FDCWD, from.constData(), toFolder, to.constData()) == 0;
}

QString move(const QString& outputFolder, const QString& finishedPath, const QString& finalPath, bool replacing)
{
    // The move names its target relative to this descriptor, so the folder's path is not looked up
    // a second time.
    FileDescriptor folder = NoFollow::open(outputFolder, QFileInfo(finalPath).path(), O_RDONLY | O_DIRECTORY);
    const QByteArray from = QFile::encodeName(finishedPath);
    const QByteArray to = QFile::encodeName(QFileInfo(finalPath).fileName());
    const bool moved = folder.isOpen()
        && (replacing ? moveReplacing(from, folder.get(), to) : moveWithoutReplacing(from, folder.get(), to));
    // Saved at once, because closing the folder and removing the file can both overwrite errno.
    const int error = errno;
    folder.close();
    if (moved)
        return QString();
    QFile::remove(finishedPath);
    const QString reason = error == EEXIST
        ? QStringLiteral("something else was put at that name meanwhile, and is left there")
        : SystemError::text(error);
    return QStringLiteral("Could not move the proxy to %1: %2").arg(finalPath, reason);
}

} // namespace

QString moveIntoPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath)
{
    return move(outputFolder, finishedPath, finalPath, false);
}

QString moveOverInPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath)
{
    return move(outputFolder, finishedPath, finalPath, true);
}
