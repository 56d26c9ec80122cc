#pragma once

#include <QString>

#include <optional>

// Only regular files are sources: a FIFO would block whoever opens it, and a
// device would be read for ever.
namespace SourceKind {

// Why the file at path is not a source ("a FIFO (named pipe)", "a device",
// "a folder", "a socket"), following a symbolic link; nothing for a regular
// file or a path that does not exist. Never opens the file.
std::optional<QString> notARegularFile(const QString& path);

} // namespace SourceKind
