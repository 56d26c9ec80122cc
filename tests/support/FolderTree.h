#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A camera card named "card" whose clips all lie a level down, among 30,000
// empty folders: a search for them looks into every folder, which takes a
// good part of a second, so a window that waits for it is seen waiting.
class FolderTree {
public:
    FolderTree();

    QString path() const { return m_dir.filePath(QStringLiteral("card")); }
    QUrl url() const { return QUrl::fromLocalFile(path()); }
    // Its clips, in the order a search through its sub-folders finds them.
    const QStringList& clips() const { return m_clips; }

private:
    QTemporaryDir m_dir;
    QStringList m_clips;
};
