/*
 * Works out proxy names and the paths around them from strings alone, opening no file. The two
 * choose functions settle which of several namesakes gets the plain name, one by file names in a
 * folder, the other by paths in a chosen folder. Either result ends in the proxy suffix, which
 * forProxyName relies on when it takes the stem off and builds the remaining names from it. Those
 * names pass through fittedName, so a long source name is shortened the same way each time.
 * proxyOriginFor and isOriginOf are a pair: the form one gives is the form the other compares.
 */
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

// Counts encoded bytes, not QString units, because the limit is in bytes: a letter outside ASCII
// can take two or more.
qsizetype byteLength(const QString& name)
{
    return QFile::encodeName(name).size();
}

// The first 8 hexadecimal digits of the SHA-1 of text's UTF-8.
QString shortHash(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

// head followed by tail, when that fits in a file name; else head cut at a
// character so that it fits followed by "~", the first 8 hexadecimal digits
// of the SHA-1 of head's UTF-8 and tail. Different heads stay different.
QString fittedName(const QString& head, const QString& tail)
{
    if (byteLength(head + tail) <= longestName)
        return head + tail;
    // The hash is of the uncut head, so two long names that differ only in the part cut off still
    // get different marks.
    const QString mark = u"~"_s + shortHash(head);
    QString cut = head;
    // With "_proxy.mp4" (10 bytes) and the mark (9), at most 236 bytes of head remain; a head of
    // up to 245 bytes was returned whole above. A surrogate pair is removed as one, since half of
    // it is no character and could not be encoded.
    while (!cut.isEmpty() && byteLength(cut + mark + tail) > longestName)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut + mark + tail;
}

// Keeps the extension in the name, which tells take.mov and take.mp4 apart where baseName would
// not.
QString wholeNameProxyFileName(const QString& sourceFileName)
{
    return fittedName(sourceFileName, proxySuffix);
}

} // namespace

QString proxyFileName(const QString& sourceFileName)
{
    return fittedName(SourceName::baseName(sourceFileName), proxySuffix);
}

// Tries both forms for each video entry, as which one a source got depends on its namesakes. The
// comparison is exact, case included.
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
    // A known origin outranks sorting: the source it names keeps the plain name even when a
    // namesake that sorts earlier is added later.
    if (plainProxyOrigin)
        return *plainProxyOrigin == sourceFileName ? plain : wholeNameProxyFileName(sourceFileName);
    const QString baseName = SourceName::baseName(sourceFileName);
    // With take.mov and take.mp4 in the folder, "o" sorts before "p", so take.mov gets
    // take_proxy.mp4 and take.mp4 gets take.mp4_proxy.mp4. The strict < keeps a source from
    // counting as its own rival when it is among the entries.
    const bool sortsFirst = std::none_of(folderEntries.cbegin(), folderEntries.cend(), [&](const QString& entry) {
        return entry < sourceFileName && SourceName::isVideoFileName(entry)
            && SourceName::baseName(entry).compare(baseName, Qt::CaseInsensitive) == 0;
    });
    return sortsFirst ? plain : wholeNameProxyFileName(sourceFileName);
}

QString chooseSharedProxyFileName(const QString& sourcePath, const QStringList& sharingSources,
                                  const std::optional<QString>& plainProxyOrigin)
{
    const QString fileName = QFileInfo(sourcePath).fileName();
    const QString plain = proxyFileName(fileName);
    const QString baseName = SourceName::baseName(fileName);
    // Hashes the whole path, because in a chosen folder two sources may share even their full file
    // name. Should the head be cut, fittedName hashes it with this mark included, so the names
    // still differ.
    const QString marked = fittedName(baseName + u'~' + shortHash(sourcePath), proxySuffix);
    if (plainProxyOrigin)
        return isOriginOf(*plainProxyOrigin, sourcePath, true) ? plain : marked;
    const bool sortsFirst = std::none_of(sharingSources.cbegin(), sharingSources.cend(), [&](const QString& other) {
        const QString otherName = QFileInfo(other).fileName();
        // The path breaks ties between equal file names, so for the same list just one namesake
        // comes first, whatever the list's order.
        const bool before = otherName < fileName || (otherName == fileName && other < sourcePath);
        return before && SourceName::isVideoFileName(otherName)
            && SourceName::baseName(otherName).compare(baseName, Qt::CaseInsensitive) == 0;
    });
    return sortsFirst ? plain : marked;
}

QString proxyOriginFor(const QString& sourcePath, bool shared)
{
    return shared ? sourcePath : QFileInfo(sourcePath).fileName();
}

bool isOriginOf(const QString& origin, const QString& sourcePath, bool shared)
{
    // A slash tells a path from a bare file name. With shared set, the origin "a.mov" matches any
    // source called a.mov, while "/x/a.mov" matches that path alone.
    if (!shared || !origin.contains(u'/'))
        return origin == QFileInfo(sourcePath).fileName();
    return origin == sourcePath;
}

QString OutputLocations::outDirFor(const QString& source, const std::optional<QString>& outputFolder)
{
    if (outputFolder)
        return QDir::cleanPath(*outputFolder);
    return QFileInfo(source).dir().filePath(u"burnin_proxies"_s);
}

OutputLocations OutputLocations::forSource(const QString& source, const std::optional<QString>& outputFolder)
{
    return forProxyName(source, proxyFileName(QFileInfo(source).fileName()), outputFolder);
}

// proxyName must end in the proxy suffix: its last 10 characters are taken off by length, without
// a look at what they are.
OutputLocations OutputLocations::forProxyName(const QString& source, const QString& proxyName,
                                              const std::optional<QString>& outputFolder)
{
    const QDir outDir(outDirFor(source, outputFolder));
    const QString stem = proxyName.chopped(proxySuffix.size());
    const QDir workArea(outDir.filePath(u".frameloom"_s));
    // The values are matched to the struct's fields by position. All are QStrings, so a swapped
    // pair would still compile and send files to the wrong place. The work prefix is fitted with
    // six placeholder characters that are then taken off, which leaves room for the random ones
    // within the length limit.
    return OutputLocations{
        outDir.path(),
        outDir.filePath(proxyName),
        outDir.filePath(fittedName(stem, u"_proxy.failed.mp4"_s)),
        workArea.path(),
        workArea.filePath(fittedName(stem, u".claim"_s)),
        fittedName(stem, u".XXXXXX"_s).chopped(6),
        outDir.filePath(fittedName(u".tmp_"_s + stem, proxySuffix)),
        outDir.filePath(fittedName(u".chunks_"_s + stem, QString())),
        outDir.filePath(fittedName(u".claim_"_s + stem, proxySuffix)),
    };
}
