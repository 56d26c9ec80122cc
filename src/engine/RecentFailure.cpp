#include "engine/RecentFailure.h"

#include "engine/ManifestLog.h"
#include "platform/LinesFromEnd.h"
#include "platform/NoFollow.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace RecentFailure {

namespace {

// Lines longer than this are no line of this program's and are passed over.
constexpr qsizetype longestLine = 1024 * 1024;

std::optional<Failure> failureOf(const QByteArray& status, const QString& logPath)
{
    const QString detail =
        u"Another process failed this source while this run went on, and logged it in %1; a run started once "
        u"that process has ended tries it again."_s.arg(logPath);
    if (status == ManifestLog::outcomeText(ManifestLog::Outcome::metadataFailed).toUtf8())
        return Failure{FailureKind::failedElsewhere, u"could not read metadata"_s, detail};
    if (status == ManifestLog::outcomeText(ManifestLog::Outcome::encodeFailed).toUtf8())
        return Failure{FailureKind::failedElsewhere, u"encode error"_s, detail};
    return std::nullopt;
}

} // namespace

std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName)
{
    const QString outDir = out.outDir;
    const QString path = QDir(outDir).filePath(u"manifest.csv"_s);
    const FileDescriptor log = NoFollow::open(outDir, path, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (!log.isOpen() || ::fstat(log.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const QByteArray start =
        (ManifestLog::textField(sourceFileName) + u',' + ManifestLog::textField(out.proxyName()) + u',').toUtf8();
    std::optional<Failure> latest;
    // The log grows at its end, so it is read from there: the last line of the
    // source is the one that counts. The last two fields, the status and the
    // time, never hold a comma.
    LinesFromEnd::read(log.get(), info.st_size, longestLine, [&](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype timeComma = line.lastIndexOf(',');
        const qsizetype statusComma = timeComma > 0 ? line.lastIndexOf(',', timeComma - 1) : -1;
        if (statusComma < 0 || !line.startsWith(start))
            return true;
        latest = failureOf(line.mid(statusComma + 1, timeComma - statusComma - 1), path);
        return false;
    });
    return latest;
}

} // namespace RecentFailure
