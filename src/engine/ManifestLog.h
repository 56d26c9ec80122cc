#pragma once

#include "media/ProbedMetadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class StopToken;

// "manifest.csv" in every output folder: one line per probed source, only
// ever appended to. The line building is pure; append() does the writing.
namespace ManifestLog {

enum class Outcome { done, encodeFailed, metadataFailed };

// The header with its line feed, written once at the top of the log.
QString headerLine();

// A value the program made (a number, a status, a time) as a field. A
// backslash is written as \\ and every control character (C0, DEL, C1) as
// \x and the two lowercase hexadecimal digits of its code, so no field holds a
// line break or anything a terminal would act on. Then a value that holds a
// comma or a double quote is enclosed in double quotes with its double quotes
// doubled, so it can neither shift columns nor forge lines.
QString field(const QString& value);
// A value from outside the program (a file name, a tag) as a field: as
// field, and one that begins with =, +, -, @ or ' gets a ' put in front, so
// that a spreadsheet shows it as the text it is instead of evaluating it.
// (A tab or carriage return, the other characters that start a formula,
// never begins a field: they are escaped.)
QString textField(const QString& value);
// The value whose field, its enclosing quotes taken off and its doubled
// quotes undone, is text: what textField was given.
QString fieldValue(const QString& text);

// The word of the status column.
QString outcomeText(Outcome outcome);

// One data line with its line feed, for the source and the proxy name it was
// given. meta is absent for a metadata failure, whose metadata fields stay empty.
QString dataLine(const QString& sourceFileName, const QString& proxyFileName,
                 const std::optional<ProbedMetadata>& meta, Outcome outcome, const QDateTime& processedAt);

// Appends line (UTF-8, with its line feed) to outputFolder/manifest.csv,
// creating the log when there is none, as open as the folder for everyone
// who may write to it (SharedAccess). Every writer, in this program or in
// others sharing the folder, appends under an exclusive flock of the log, so
// the header is written once and no line is lost or mixed with another. A log
// that is empty gets the header first; one that does not begin with it gets
// it put in front of its first line (unless it is over 64 MiB, too large to
// be rewritten in memory); a line always begins on a line of its own. Only
// the log's start and end are read, whatever its size. Nothing is written through a symbolic link or to anything but a
// regular file, and a write that fails (a full disk, or storage that reports
// it lost when it is synced) leaves the log as it was; should the log not
// even be cut back, problem says so. A log saved by a spreadsheet program,
// with a byte-order mark or with CR LF line ends, keeps its one header, and
// new lines end as its own do.
// Waits for the lock until stop is requested, and no longer than
// LockWaits::manifest: then problem says who held it, where that can be
// seen ("it stayed locked by another process (pid 4242, user nobody) for
// 60 s"). True when the line is in the log, on disk; else problem, when
// given, says why in the system's words.
bool append(const QString& outputFolder, const QByteArray& line, const StopToken* stop,
            QString* problem = nullptr);
// The same, but a line the log already holds as a line of its own is not
// written again.
bool appendUnlessPresent(const QString& outputFolder, const QByteArray& line, const StopToken* stop,
                         QString* problem = nullptr);

} // namespace ManifestLog
