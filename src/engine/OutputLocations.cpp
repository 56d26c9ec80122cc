#include "engine/OutputLocations.h"

#include "media/SourceName.h"

#include <QDir>
#include <QFileInfo>

QString proxyFileName(const QString& sourceFileName)
{
    return SourceName::baseName(sourceFileName) + QStringLiteral("_proxy.mp4");
}

OutputLocations OutputLocations::forSource(const QUrl& source)
{
    const QFileInfo sourceInfo(source.toLocalFile());
    const QDir outDir(sourceInfo.dir().filePath(QStringLiteral("burnin_proxies")));
    const QString proxyName = proxyFileName(sourceInfo.fileName());
    return OutputLocations{
        QUrl::fromLocalFile(outDir.path()),
        QUrl::fromLocalFile(outDir.filePath(proxyName)),
        QUrl::fromLocalFile(outDir.filePath(QStringLiteral(".tmp_") + proxyName)),
        QUrl::fromLocalFile(outDir.filePath(QStringLiteral(".chunks_") + SourceName::baseName(sourceInfo.fileName()))),
    };
}
