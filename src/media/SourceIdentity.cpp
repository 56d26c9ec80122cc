/*
 * Turns a file's status into a value that can be compared, and that value into one line of text.
 */
#include "media/SourceIdentity.h"

SourceIdentity SourceIdentity::from(const struct stat& info)
{
    // Values go to members by position, so both orders must match.
    return SourceIdentity{info.st_dev,         info.st_ino,         info.st_size,       info.st_mtim.tv_sec,
                          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec,
                          info.st_mode,        info.st_gid};
}

QString SourceIdentity::text() const
{
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(device)
        .arg(inode)
        .arg(size)
        .arg(modifiedSeconds)
        .arg(modifiedNanoseconds)
        .arg(changedSeconds)
        .arg(changedNanoseconds);
}
