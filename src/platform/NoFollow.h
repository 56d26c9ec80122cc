#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The program's own files inside an output folder, reached without following
// any symbolic link: neither at the output folder itself nor at any name
// below it. The folders above it are the user's and are taken as given. Every
// path is absolute and lies inside root (or is root itself).
namespace NoFollow {

// inaccessible: what is there cannot be looked at (errno says why).
enum class Kind { missing, file, folder, link, other, inaccessible };

// What is at path; a link is reported as a link, never followed.
Kind kindOf(const QString& root, const QString& path);

// Opens path with flags, O_NOFOLLOW and O_CLOEXEC added: nothing, with errno
// set, when it cannot (ELOOP for a link).
FileDescriptor open(const QString& root, const QString& path, int flags, mode_t mode = 0644);

// At most maxBytes of the file open at fd, from offset whatever the file's own
// offset: less only where the file ends. A file someone else may have put
// there can be of any size, so nothing reads one whole.
QByteArray readAt(int fd, qint64 offset, qsizetype maxBytes);

// Whether the open descriptor fd is still the file at path: true unless it
// was removed or replaced meanwhile.
bool isAt(int fd, const QString& root, const QString& path);

// Removes the file at path (a link there is removed itself). True when
// nothing is left at path.
bool removeFile(const QString& root, const QString& path);
// Removes the folder at path with everything in it; a link inside is removed,
// never followed, and a link at path itself is left alone. True when nothing
// is left at path.
bool removeTree(const QString& root, const QString& path);
// Removes everything inside the folder open at fd (which stays open), never
// following a link. True when it is empty.
bool emptyOpenFolder(int fd);
// Removes the folder at path if it is empty; false when it is not (or is
// not there).
bool removeEmptyFolder(const QString& root, const QString& path);
// Makes the folder at path; false (errno set) when it cannot, also when
// something is there already.
bool makeFolder(const QString& root, const QString& path, mode_t mode = 0755);
// Moves from to to in one step, replacing what is at to (a link there is
// replaced itself). An empty text, or the system's reason.
QString rename(const QString& root, const QString& from, const QString& to);

} // namespace NoFollow
