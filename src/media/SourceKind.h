#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>

// Only regular files are sources: a FIFO would block whoever opens it, and a
// device would be read for ever.
namespace SourceKind {

// Why the file of this status is not a source ("a FIFO (named pipe)", "a
// device", "a folder", "a socket"); nothing for a regular file.
std::optional<QString> notARegularFile(const struct stat& info);

// Whether the file at path is an AppleDouble file, the metadata a Mac copies
// beside a file as "._" and its name: a "._" name whose content starts with
// the AppleDouble magic number. Reads 4 bytes of a regular file, never
// following a link.
bool isAppleDouble(const QString& path);

} // namespace SourceKind
