#include "engine/RecentFailure.h"

#include "engine/ManifestLog.h"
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

QByteArray logText(const QString& outDir, const QDateTime& since)
{
    const QString path = QDir(outDir).filePath(u"manifest.csv"_s);
    const FileDescriptor log = NoFollow::open(outDir, path, O_RDONLY | O_NONBLOCK);
    if (!log.isOpen())
        return {};
    struct stat info {};
    // A log untouched since the run began holds nothing of it.
    if (::fstat(log.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime >= since.toSecsSinceEpoch())
        return NoFollow::readAll(log.get());
    return {};
}

std::optional<Failure> failureOf(const QByteArray& status, const QString& logPath)
{
    const QString detail =
        u"Another process failed this source during this run and logged it in %1; a later run tries it again."_s.arg(
            logPath);
    if (status == ManifestLog::outcomeText(ManifestLog::Outcome::metadataFailed).toUtf8())
        return Failure{FailureKind::failedElsewhere, u"could not read metadata"_s, detail};
    if (status == ManifestLog::outcomeText(ManifestLog::Outcome::encodeFailed).toUtf8())
        return Failure{FailureKind::failedElsewhere, u"encode error"_s, detail};
    return std::nullopt;
}

} // namespace

std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName, const QDateTime& since)
{
    const QString outDir = out.outDir;
    const QByteArray text = logText(outDir, since);
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray start =
        (ManifestLog::field(sourceFileName) + u',' + ManifestLog::field(out.proxyName()) + u',').toUtf8();
    const QDateTime from = since.toUTC().addMSecs(-since.time().msec());
    std::optional<Failure> latest;
    // Whole lines only: a line being appended has no line feed yet. The last
    // two fields, the status and the time, never hold a comma.
    const qsizetype complete = text.lastIndexOf('\n') + 1;
    for (QByteArray line : text.left(complete).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(start))
            continue;
        const qsizetype timeComma = line.lastIndexOf(',');
        const qsizetype statusComma = line.lastIndexOf(',', timeComma - 1);
        if (statusComma < 0)
            continue;
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(line.mid(timeComma + 1)), Qt::ISODate);
        if (!at.isValid() || at < from)
            continue;
        latest = failureOf(line.mid(statusComma + 1, timeComma - statusComma - 1), QDir(outDir).filePath(u"manifest.csv"_s));
    }
    return latest;
}

} // namespace RecentFailure
