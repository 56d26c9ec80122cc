#pragma once

#include <QByteArray>

#include <functional>

// The lines of a file that only ever grows at its end, such as a log, read
// from its last line to its first in pieces of a fixed size, so that a file
// of any size is read with little memory, and a search for a recent line
// stops early.
namespace LinesFromEnd {

// Hands each complete line of the first size bytes of the file open at fd to
// line, without its line feed, last line first, until line returns false.
// What follows the last line feed is still being written and is passed
// over, as is a line longer than longest.
void read(int fd, qint64 size, qsizetype longest, const std::function<bool(const QByteArray&)>& line);

} // namespace LinesFromEnd
