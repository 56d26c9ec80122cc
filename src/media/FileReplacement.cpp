#include "media/FileReplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString moveIntoPlace(const QString& finishedPath, const QString& finalPath)
{
    if (std::rename(QFile::encodeName(finishedPath).constData(), QFile::encodeName(finalPath).constData()) == 0)
        return QString();
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(finishedPath);
    return QStringLiteral("Could not move the proxy to %1: %2").arg(finalPath, reason);
}
