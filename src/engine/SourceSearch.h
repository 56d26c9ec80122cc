#pragma once

#include "engine/EnqueueOutcome.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The video files among dropped or named items: a file is taken by its
// extension, a folder gives its files in name order (NameOrder). AppleDouble
// files are not video files, whatever their extension. Links are never
// followed into folders.
namespace SourceSearch {

enum class Depth {
    // A folder's own files; videos in its sub-folders are only counted.
    ownFiles,
    // Down through sub-folders, except hidden ones, burnin_proxies folders and
    // the chosen output folder.
    subfolders,
};

// outcome counts what is left out, and why.
QList<QUrl> find(const QList<QUrl>& urls, Depth depth, const std::optional<QString>& outputFolder,
                 EnqueueOutcome& outcome);

} // namespace SourceSearch
