#include "media/SourceIdentity.h"

#include <QFile>

#include <sys/stat.h>

std::optional<SourceIdentity> SourceIdentity::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return SourceIdentity{info.st_dev,         info.st_ino,         info.st_size,       info.st_mtim.tv_sec,
                          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec,
                          info.st_mode,        info.st_gid};
}
