/*
 * Turns a path into absolute form by working on its text, against a base folder.
 */
#include "platform/AbsolutePath.h"

namespace AbsolutePath {

QString of(const QString& path, const QString& base)
{
    // An absolute path ignores base; x/../b on /a becomes /a/b.
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

} // namespace AbsolutePath
