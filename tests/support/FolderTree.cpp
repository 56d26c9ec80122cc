/*
 * Builds the card on disk in the constructor: 100 folders, each with 300 empty sub-folders and one
 * empty clip.
 */
#include "FolderTree.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int folderCount = 100;
constexpr int subfolderCount = 300;

} // namespace

FolderTree::FolderTree()
{
    const QDir card(path());
    for (int folder = 0; folder < folderCount; ++folder) {
        // Padded to three digits, so that sorting by name keeps the order of the numbers: F007,
        // F010, F099.
        const QDir level(card.filePath(QStringLiteral("F%1").arg(folder, 3, 10, QLatin1Char('0'))));
        for (int sub = 0; sub < subfolderCount; ++sub)
            QDir().mkpath(level.filePath(QStringLiteral("S%1").arg(sub, 3, 10, QLatin1Char('0'))));
        QFile clip(level.filePath(QStringLiteral("C0001.MOV")));
        if (!clip.open(QIODevice::WriteOnly))
            qFatal("Cannot make the folder tree in %s", qPrintable(card.path()));
        m_clips.append(clip.fileName());
    }
}
