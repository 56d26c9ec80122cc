#include "media/SourceIdentity.h"

SourceIdentity SourceIdentity::from(const struct stat& info)
{
    return SourceIdentity{info.st_dev,         info.st_ino,         info.st_size,       info.st_mtim.tv_sec,
                          info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec,
                          info.st_mode,        info.st_gid};
}
