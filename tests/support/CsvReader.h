#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// Reads CSV text as ManifestLog writes it (RFC 4180): records end with LF or
// CR LF; a field that holds a comma, a double quote or a line break is
// enclosed in double quotes, with its double quotes doubled. Tests read the
// manifest's fields through it, never by splitting at commas.
namespace CsvReader {

// The records of text, each a list of its UTF-8 fields; none for empty text.
// Nothing when text is no such CSV: a double quote inside an unquoted field,
// anything but a comma or a line end after a closing quote, or a quoted field
// that never closes.
std::optional<QList<QStringList>> records(const QByteArray& text);

} // namespace CsvReader
