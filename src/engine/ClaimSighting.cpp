/*
 * Takes a snapshot of a claim file through its open descriptor, and compares two snapshots to tell
 * whether the file was touched in between.
 */
#include "engine/ClaimSighting.h"

#include "platform/LockHolder.h"

#include <sys/stat.h>

ClaimSighting ClaimSighting::of(const QString& file, int fd, bool heldHere)
{
    ClaimSighting sighting;
    sighting.file = file;
    sighting.heldHere = heldHere;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        sighting.device = info.st_dev;
        sighting.inode = info.st_ino;
        // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
        sighting.touched = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    if (!heldHere)
        sighting.holder = LockHolder::describe(fd);
    return sighting;
}

bool ClaimSighting::isUnchangedFrom(const ClaimSighting& earlier) const
{
    return device == earlier.device && inode == earlier.inode && touched == earlier.touched;
}
