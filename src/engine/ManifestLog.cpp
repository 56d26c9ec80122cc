#include "engine/ManifestLog.h"

#include "engine/LockWaits.h"
#include "media/DecimalText.h"
#include "media/StopToken.h"
#include "platform/LinesFromEnd.h"
#include "platform/LockHolder.h"
#include "platform/NoFollow.h"
#include "platform/SharedAccess.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ManifestLog {

QString headerLine()
{
    return QStringLiteral("source_filename,proxy_filename,source_timecode,frame_rate,duration_seconds,"
                          "audio_channels,file_date,status,processed_at\n");
}

namespace {

bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

// The characters a spreadsheet takes as the start of a formula, and the
// quote that marks a cell as text (so that a value beginning with it stays
// apart from one that got it put in front).
bool startsLikeAFormula(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@'");
    return !value.isEmpty() && formulaStarts.contains(value.front());
}

QString escaped(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            text += u"\\\\"_s;
        else if (isControl(c))
            text += u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        else
            text += c;
    }
    return text;
}

QString quoted(const QString& value)
{
    const bool needsQuotes = value.contains(u',') || value.contains(u'"');
    if (!needsQuotes)
        return value;
    QString text = value;
    text.replace(u'"', u"\"\""_s);
    return u'"' + text + u'"';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// What the escape whose backslash is at at stands for; at is left on its
// last character. A backslash followed by anything else, which no field
// holds, stands for itself.
QChar unescapedAt(const QString& text, qsizetype& at)
{
    if (text.mid(at + 1, 1) == u"\\"_s) {
        at += 1;
        return u'\\';
    }
    const QString hex = text.mid(at + 2, 2);
    if (text.mid(at + 1, 1) != u"x"_s || hex.size() != 2 || !isHexDigit(hex.front()) || !isHexDigit(hex.back()))
        return text.at(at);
    at += 3;
    return QChar(hex.toUShort(nullptr, 16));
}

} // namespace

QString field(const QString& value)
{
    return quoted(escaped(value));
}

QString textField(const QString& value)
{
    const QString text = escaped(value);
    return quoted(startsLikeAFormula(text) ? u'\'' + text : text);
}

QString fieldValue(const QString& text)
{
    const qsizetype start = text.startsWith(u'\'') ? 1 : 0;
    QString value;
    value.reserve(text.size());
    for (qsizetype at = start; at < text.size(); ++at)
        value += text.at(at) == u'\\' ? unescapedAt(text, at) : text.at(at);
    return value;
}

QString outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done:
        return QStringLiteral("done");
    case Outcome::encodeFailed:
        return QStringLiteral("failed: encode error");
    case Outcome::metadataFailed:
        return QStringLiteral("failed: metadata");
    }
    return QString();
}

QString dataLine(const QString& sourceFileName, const QString& proxyFileName,
                 const std::optional<ProbedMetadata>& meta, Outcome outcome, const QDateTime& processedAt)
{
    QStringList fields{textField(sourceFileName), textField(proxyFileName)};
    if (meta) {
        fields << textField(meta->tc) << textField(meta->rate) << field(DecimalText::shortest(meta->duration))
               << field(QString::number(meta->audioCount)) << textField(meta->fileDate);
    } else {
        fields << QString() << QString() << QString() << QString() << QString();
    }
    fields << field(outcomeText(outcome)) << field(processedAt.toUTC().toString(Qt::ISODate));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

namespace {

const QString logName = u"manifest.csv"_s;
// Where a log that gets its header put in front is written before it replaces the log.
const QString rewriteName = u".tmp_manifest.csv"_s;
// What is read of a log's start to tell its header and its line end.
constexpr qsizetype startBytes = 64 * 1024;
// A log without its header is written anew to put it in front, in memory;
// one larger than this is no log Frameloom began, and is appended to as it is.
constexpr qint64 largestRewrite = 64 * 1024 * 1024;
// Lines longer than this are passed over when looking for a line in the log.
constexpr qsizetype longestLine = 1024 * 1024;

// Why a wait of limit for the lock of the log open at fd ended, naming its
// holder where this machine can see it.
QString lockedFor(int fd, std::chrono::seconds limit)
{
    const QString holder = LockHolder::describe(fd);
    const QString who = holder.isEmpty() ? u"another process"_s : u"another process (%1)"_s.arg(holder);
    return u"it stayed locked by %1 for %2 s"_s.arg(who).arg(limit.count());
}

// Waits for the exclusive lock in short steps, so a stop is noticed, and for
// no longer than LockWaits allows: anyone who may read the log can lock it.
// Why it was not taken, or an empty text.
QString lockExclusive(int fd, const StopToken* stop)
{
    const std::chrono::seconds limit = LockWaits::current().manifest;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return SystemError::text(errno);
        if (stop && stop->stopRequested())
            return u"the run was stopped"_s;
        if (std::chrono::steady_clock::now() >= deadline)
            return lockedFor(fd, limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return QString();
}

// The log, open for reading and appending and locked; nothing, with the
// reason in problem, when it cannot be.
FileDescriptor openLocked(const QString& folder, const QString& path, const StopToken* stop, QString& problem)
{
    for (;;) {
        // Not blocking: a FIFO in the log's place must not hold the run. Open
        // to everyone who may write to the folder: they all log their work.
        FileDescriptor log = SharedAccess::open(folder, path, O_RDWR | O_APPEND | O_NONBLOCK);
        if (!log.isOpen()) {
            problem = errno == ELOOP ? u"it is a symbolic link"_s : SharedAccess::whyRefused(path, errno);
            return FileDescriptor();
        }
        struct stat info {};
        if (::fstat(log.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = u"it is not a regular file"_s;
            return FileDescriptor();
        }
        problem = lockExclusive(log.get(), stop);
        if (!problem.isEmpty())
            return FileDescriptor();
        // A writer that put the header in front has replaced the file meanwhile.
        if (NoFollow::isAt(log.get(), folder, path))
            return log;
    }
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// Replaces the log with content in one step, keeping its permissions (the
// umask aside, which would close it to the others who log there; and never
// a set-user-ID or set-group-ID bit that someone gave the file).
bool replaceLog(const QString& folder, const QString& path, int logFd, const QByteArray& content)
{
    const QString rewritePath = QDir(folder).filePath(rewriteName);
    // Whatever is there was left by a writer that was cut short: the log's lock is ours.
    NoFollow::removeFile(folder, rewritePath);
    struct stat info {};
    if (::fstat(logFd, &info) != 0)
        return false;
    const mode_t mode = info.st_mode & 0777;
    const FileDescriptor rewrite = NoFollow::open(folder, rewritePath, O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool written = rewrite.isOpen() && ::fchmod(rewrite.get(), mode) == 0
        && writeAll(rewrite.get(), content) && ::fsync(rewrite.get()) == 0
        && NoFollow::rename(folder, rewritePath, path).isEmpty();
    if (!written)
        NoFollow::removeFile(folder, rewritePath);
    return written;
}

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// The log's own line end: CR LF when its first line ends so.
QByteArray lineEndOf(const QByteArray& content)
{
    const qsizetype firstLineEnd = content.indexOf('\n');
    return firstLineEnd > 0 && content.at(firstLineEnd - 1) == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

// text, each line ending with the log's own line end; line breaks inside
// quoted fields stay as they are.
QByteArray withLineEnd(const QByteArray& text, const QByteArray& lineEnd)
{
    return lineEnd == "\n" || !text.endsWith('\n') ? text : text.chopped(1) + lineEnd;
}

bool hasHeader(const QByteArray& content, const QByteArray& header)
{
    const QByteArray text = content.startsWith(byteOrderMark) ? content.mid(byteOrderMark.size()) : content;
    const qsizetype firstLineEnd = text.indexOf('\n');
    QByteArray first = firstLineEnd < 0 ? text : text.left(firstLineEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    return first == header.chopped(1);
}

// Whether the first size bytes of the log open at fd hold line (with its
// line feed) as a line of its own. Read from the end, where a line that was
// just logged is.
bool holdsLine(int fd, qint64 size, const QByteArray& line)
{
    const QByteArray wanted = line.chopped(1);
    bool found = false;
    LinesFromEnd::read(fd, size, longestLine, [&](const QByteArray& logged) {
        found = logged == wanted || logged == wanted + '\r';
        return !found;
    });
    return found;
}

// A log of the runner's own from before its folder was shared, opened to
// everyone who may write to the folder now. Only a log that begins with its
// header: any other file of the runner's that someone renamed to the log's
// name stays as closed as it is.
void openUpOwnLog(int fd, const QByteArray& start, const QString& folder)
{
    struct stat info {};
    if (hasHeader(start, headerLine().toUtf8()) && ::stat(QFile::encodeName(folder).constData(), &info) == 0)
        SharedAccess::openUp(fd, info);
}

bool appendLocked(const QString& outputFolder, const QByteArray& line, bool unlessPresent, const StopToken* stop,
                  QString& problem)
{
    const QString path = QDir(outputFolder).filePath(logName);
    const FileDescriptor log = openLocked(outputFolder, path, stop, problem);
    if (!log.isOpen())
        return false;
    struct stat info {};
    if (::fstat(log.get(), &info) != 0) {
        problem = SystemError::text(errno);
        return false;
    }
    const qint64 size = info.st_size;
    // A log can be of any size: only its start and its end are read.
    const QByteArray start = NoFollow::readAt(log.get(), 0, startBytes);
    openUpOwnLog(log.get(), start, outputFolder);
    const QByteArray lineEnd = lineEndOf(start);
    const QByteArray header = withLineEnd(headerLine().toUtf8(), lineEnd);
    const QByteArray ownLine = withLineEnd(line, lineEnd);
    if (unlessPresent && holdsLine(log.get(), size, line))
        return true;
    const bool endsWithLineFeed = size == 0 || NoFollow::readAt(log.get(), size - 1, 1) == "\n";
    const QByteArray lineStart = endsWithLineFeed ? QByteArray() : lineEnd;
    if (size > 0 && size <= largestRewrite && !hasHeader(start, headerLine().toUtf8())) {
        const QByteArray content = NoFollow::readAt(log.get(), 0, size);
        const QByteArray mark = content.startsWith(byteOrderMark) ? byteOrderMark : QByteArray();
        if (replaceLog(outputFolder, path, log.get(), mark + header + content.mid(mark.size()) + lineStart + ownLine))
            return true;
        problem = SystemError::text(errno);
        return false;
    }

    const QByteArray bytes = (size == 0 ? header : QByteArray()) + lineStart + ownLine;
    errno = 0;
    // On disk before it counts as logged: a network file system may report a
    // failed write only here.
    if (writeAll(log.get(), bytes) && ::fdatasync(log.get()) == 0)
        return true;
    // A short write leaves errno alone; a full disk is the usual cause.
    problem = errno != 0 ? SystemError::text(errno) : SystemError::text(ENOSPC);
    // Nothing half-written stays behind.
    if (::ftruncate(log.get(), size) != 0)
        problem += u"; what was written of the line stays at the end of the log"_s;
    return false;
}

} // namespace

bool append(const QString& outputFolder, const QByteArray& line, const StopToken* stop, QString* problem)
{
    QString reason;
    const bool appended = appendLocked(outputFolder, line, false, stop, reason);
    if (problem)
        *problem = reason;
    return appended;
}

bool appendUnlessPresent(const QString& outputFolder, const QByteArray& line, const StopToken* stop,
                         QString* problem)
{
    QString reason;
    const bool appended = appendLocked(outputFolder, line, true, stop, reason);
    if (problem)
        *problem = reason;
    return appended;
}

} // namespace ManifestLog
