#pragma once

#include "engine/EnqueueOutcome.h"

#include <QString>
#include <QStringList>

#include <optional>

// The video files among dropped or named items, given and found as clean
// absolute paths (AbsolutePath): a file is taken by its extension, a folder
// gives its files in name order (NameOrder). AppleDouble files are not video
// files, whatever their extension. Links are never followed into folders.
namespace SourceSearch {

enum class Depth {
    // A folder's own files; videos in its sub-folders are only counted.
    ownFiles,
    // Down through sub-folders, except hidden ones, burnin_proxies folders and
    // the chosen output folder.
    subfolders,
};

// outcome counts what is left out, and why.
QStringList find(const QStringList& paths, Depth depth, const std::optional<QString>& outputFolder,
                 EnqueueOutcome& outcome);

} // namespace SourceSearch
