/*
 * Splits file names at their last full stop, by text alone and without touching the disk.
 */
#include "media/SourceName.h"

namespace SourceName {

QString baseName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "A001.cam.mov" gives "A001.cam"; ".mov" gives an empty name.
    return dot < 0 ? fileName : fileName.left(dot);
}

bool isVideoFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    return extension == QLatin1String("mxf") || extension == QLatin1String("mov")
        || extension == QLatin1String("mp4");
}

} // namespace SourceName
