#include "engine/RecentFailure.h"

#include "engine/ManifestLog.h"
#include "platform/LinesFromEnd.h"
#include "platform/NoFollow.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace RecentFailure {

namespace {

// Lines longer than this are no line of this program's and are passed over.
constexpr qsizetype longestLine = 1024 * 1024;
// The most of the log read for the lines logged while a run waited.
constexpr qint64 longestStretch = 4 * 1024 * 1024;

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

// The failure that line records for the source whose lines begin with start.
std::optional<Failure> failureIn(QByteArray line, const QByteArray& start, const QString& logPath, bool* isOfSource)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // The last two fields, the status and the time, never hold a comma.
    const qsizetype timeComma = line.lastIndexOf(',');
    const qsizetype statusComma = timeComma > 0 ? line.lastIndexOf(',', timeComma - 1) : -1;
    *isOfSource = statusComma >= 0 && line.startsWith(start);
    if (!*isOfSource)
        return std::nullopt;
    return failureOf(line.mid(statusComma + 1, timeComma - statusComma - 1), logPath);
}

QByteArray lineStart(const OutputLocations& out, const QString& sourceFileName)
{
    return (ManifestLog::textField(sourceFileName) + u',' + ManifestLog::textField(out.proxyName()) + u',').toUtf8();
}

// The manifest, open when it is a regular file, with its size.
FileDescriptor openLog(const QString& outDir, const QString& path, qint64* size)
{
    FileDescriptor log = NoFollow::open(outDir, path, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (!log.isOpen() || ::fstat(log.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor();
    *size = info.st_size;
    return log;
}

} // namespace

std::optional<Failure> find(const OutputLocations& out, const QString& sourceFileName)
{
    const QString path = QDir(out.outDir).filePath(u"manifest.csv"_s);
    qint64 size = 0;
    const FileDescriptor log = openLog(out.outDir, path, &size);
    if (!log.isOpen())
        return std::nullopt;
    const QByteArray start = lineStart(out, sourceFileName);
    std::optional<Failure> latest;
    // The log grows at its end, so it is read from there: the last line of the
    // source is the one that counts.
    LinesFromEnd::read(log.get(), size, longestLine, [&](const QByteArray& line) {
        bool isOfSource = false;
        latest = failureIn(line, start, path, &isOfSource);
        return !isOfSource;
    });
    return latest;
}

std::optional<Failure> findSince(const OutputLocations& out, const QString& sourceFileName, qint64 since)
{
    const QString path = QDir(out.outDir).filePath(u"manifest.csv"_s);
    qint64 size = 0;
    const FileDescriptor log = openLog(out.outDir, path, &size);
    if (!log.isOpen() || size <= since)
        return std::nullopt;
    // Of a longer stretch only its end is read: a failure logged before that is
    // not taken, and the source is tried again.
    const qint64 from = std::max(since, size - longestStretch);
    QByteArray stretch(static_cast<qsizetype>(size - from), Qt::Uninitialized);
    if (::pread(log.get(), stretch.data(), stretch.size(), from) != stretch.size())
        return std::nullopt;
    QList<QByteArray> lines = stretch.split('\n');
    // What follows the last line feed is still being written; what comes
    // before the first one began before from when from is not since.
    lines.removeLast();
    if (from != since && !lines.isEmpty())
        lines.removeFirst();
    const QByteArray start = lineStart(out, sourceFileName);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        bool isOfSource = false;
        std::optional<Failure> failure = failureIn(*line, start, path, &isOfSource);
        if (isOfSource)
            return failure;
    }
    return std::nullopt;
}

qint64 logSize(const OutputLocations& out)
{
    qint64 size = 0;
    openLog(out.outDir, QDir(out.outDir).filePath(u"manifest.csv"_s), &size);
    return size;
}

} // namespace RecentFailure
