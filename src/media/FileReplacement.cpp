#include "media/FileReplacement.h"

#include "platform/NoFollow.h"

QString moveIntoPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath)
{
    const QString reason = NoFollow::rename(outputFolder, finishedPath, finalPath);
    if (reason.isEmpty())
        return QString();
    NoFollow::removeFile(outputFolder, finishedPath);
    return QStringLiteral("Could not move the proxy to %1: %2").arg(finalPath, reason);
}
