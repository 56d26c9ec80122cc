#include "engine/OutputLocations.h"

#include "media/SourceName.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString proxySuffix = u"_proxy.mp4"_s;

QString wholeNameProxyFileName(const QString& sourceFileName)
{
    return sourceFileName + proxySuffix;
}

} // namespace

QString proxyFileName(const QString& sourceFileName)
{
    return SourceName::baseName(sourceFileName) + proxySuffix;
}

QString chooseProxyFileName(const QString& sourceFileName, const QStringList& folderEntries,
                            const std::optional<QString>& plainProxyOrigin)
{
    const QString plain = proxyFileName(sourceFileName);
    if (plainProxyOrigin)
        return *plainProxyOrigin == sourceFileName ? plain : wholeNameProxyFileName(sourceFileName);
    const QString baseName = SourceName::baseName(sourceFileName);
    const bool sortsFirst = std::none_of(folderEntries.cbegin(), folderEntries.cend(), [&](const QString& entry) {
        return entry < sourceFileName && SourceName::isVideoFileName(entry)
            && SourceName::baseName(entry).compare(baseName, Qt::CaseInsensitive) == 0;
    });
    return sortsFirst ? plain : wholeNameProxyFileName(sourceFileName);
}

OutputLocations OutputLocations::forSource(const QUrl& source)
{
    return forProxyName(source, proxyFileName(QFileInfo(source.toLocalFile()).fileName()));
}

OutputLocations OutputLocations::forProxyName(const QUrl& source, const QString& proxyName)
{
    const QDir outDir(QFileInfo(source.toLocalFile()).dir().filePath(u"burnin_proxies"_s));
    const QString stem = proxyName.chopped(proxySuffix.size());
    return OutputLocations{
        QUrl::fromLocalFile(outDir.path()),
        QUrl::fromLocalFile(outDir.filePath(proxyName)),
        QUrl::fromLocalFile(outDir.filePath(u".tmp_"_s + proxyName)),
        QUrl::fromLocalFile(outDir.filePath(u".chunks_"_s + stem)),
        QUrl::fromLocalFile(outDir.filePath(u".claim_"_s + proxyName)),
    };
}
