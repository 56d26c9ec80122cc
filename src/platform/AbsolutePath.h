#pragma once

#include <QDir>
#include <QString>

// The one way a path the user gave becomes the path the program works with:
// absolute (relative to base, the working folder unless given) and clean, no
// "." or ".." or doubled separators left. Links are not resolved. Pure but for
// the working folder.
namespace AbsolutePath {

QString of(const QString& path, const QString& base = QDir::currentPath());

} // namespace AbsolutePath
