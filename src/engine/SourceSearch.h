#pragma once

#include "engine/EnqueueOutcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class StopToken;

// The video files among dropped or named items, given and found as clean
// absolute paths (AbsolutePath): a file is taken by its extension, a folder
// gives its files in name order (NameOrder). AppleDouble files are not video
// files, whatever their extension. Links are never followed into folders,
// and a folder met again within one item (mounted a second time inside it)
// is looked into once.
// Only the file system is read, so a search may run on any thread.
namespace SourceSearch {

enum class Depth {
    // A folder's own files; videos in its sub-folders are only counted.
    ownFiles,
    // Down through sub-folders, except hidden ones, burnin_proxies folders and
    // the chosen output folder.
    subfolders,
};

// A folder searched one level deep whose sub-folders hold video files, with
// those files in the order a search through them finds them.
struct Nested {
    QString folder;
    bool hasOwnVideos = false;
    QStringList sources;
};

// What a search found, in order, and what it left out, and why (added,
// alreadyQueued and the videos in sub-folders not queued yet are for the
// engine to count).
struct Found {
    QStringList sources;
    EnqueueOutcome outcome;
    QList<Nested> nested;
};

// Once stop is requested the search looks into no further folder, and what
// it found so far is incomplete.
Found find(const QStringList& paths, Depth depth, const std::optional<QString>& outputFolder,
           const StopToken* stop = nullptr);
// The same for addresses: each local file's path is made clean and absolute
// (AbsolutePath); any other address cannot be read and is counted as missing.
Found find(const QList<QUrl>& urls, Depth depth, const std::optional<QString>& outputFolder,
           const StopToken* stop = nullptr);

} // namespace SourceSearch
