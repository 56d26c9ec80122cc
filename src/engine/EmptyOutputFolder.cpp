/*
 * Removes a run's work area and output folder, as far as they are empty.
 */
#include "engine/EmptyOutputFolder.h"

#include "platform/NoFollow.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace EmptyOutputFolder {

namespace {

bool isRunnersOwnFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

} // namespace

void remove(const QString& outDir, const QString& workArea)
{
    // The work area goes first, because rmdir refuses an output folder that still contains it.
    if (isRunnersOwnFolder(workArea))
        NoFollow::removeEmptyFolder(outDir, workArea);
    ::rmdir(QFile::encodeName(outDir).constData());
}

} // namespace EmptyOutputFolder
