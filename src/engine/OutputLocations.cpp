#include "engine/OutputLocations.h"

#include "media/SourceName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString proxySuffix = u"_proxy.mp4"_s;
// The longest file name, in bytes, of Linux file systems (NAME_MAX).
constexpr qsizetype longestName = 255;

qsizetype byteLength(const QString& name)
{
    return QFile::encodeName(name).size();
}

// head followed by tail, when that fits in a file name; else head cut at a
// character so that it fits followed by "~", the first 8 hexadecimal digits
// of the SHA-1 of head's UTF-8 and tail. Different heads stay different.
QString fittedName(const QString& head, const QString& tail)
{
    if (byteLength(head + tail) <= longestName)
        return head + tail;
    const QString mark =
        u"~"_s + QString::fromLatin1(QCryptographicHash::hash(head.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString cut = head;
    while (!cut.isEmpty() && byteLength(cut + mark + tail) > longestName)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut + mark + tail;
}

QString wholeNameProxyFileName(const QString& sourceFileName)
{
    return fittedName(sourceFileName, proxySuffix);
}

} // namespace

QString proxyFileName(const QString& sourceFileName)
{
    return fittedName(SourceName::baseName(sourceFileName), proxySuffix);
}

bool isProxyNameOfAny(const QString& name, const QStringList& folderEntries)
{
    return std::any_of(folderEntries.cbegin(), folderEntries.cend(), [&](const QString& entry) {
        return SourceName::isVideoFileName(entry)
            && (proxyFileName(entry) == name || wholeNameProxyFileName(entry) == name);
    });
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
    const QDir workArea(outDir.filePath(u".frameloom"_s));
    return OutputLocations{
        QUrl::fromLocalFile(outDir.path()),
        QUrl::fromLocalFile(outDir.filePath(proxyName)),
        QUrl::fromLocalFile(workArea.path()),
        QUrl::fromLocalFile(workArea.filePath(fittedName(stem, u".claim"_s))),
        fittedName(stem, u".XXXXXX"_s).chopped(6),
        QUrl::fromLocalFile(outDir.filePath(fittedName(u".tmp_"_s + stem, proxySuffix))),
        QUrl::fromLocalFile(outDir.filePath(fittedName(u".chunks_"_s + stem, QString()))),
        QUrl::fromLocalFile(outDir.filePath(fittedName(u".claim_"_s + stem, proxySuffix))),
    };
}
