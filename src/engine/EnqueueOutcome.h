#pragma once

#include <QStringList>

// What one or more enqueue calls did with the items they were handed, so the
// window can say why a drop or a choice added less than it held.
struct EnqueueOutcome {
    // Video files that became new jobs.
    int added = 0;
    // Files without a video extension, also those inside a folder.
    int notVideo = 0;
    // Video files already in the list (or named twice among the items).
    int alreadyQueued = 0;
    // Items that do not exist.
    int missing = 0;
    // Files whose names Qt cannot carry (not valid UTF-8).
    int unnamable = 0;
    // Folders that could not be listed.
    int unlistable = 0;
    // One line for each unnamable file and unlistable folder, saying which and why.
    QStringList problems = {};
    // Video files in the sub-folders of folders searched one level deep that
    // are not in the queue, and the paths of those folders: a search through
    // sub-folders would add them.
    int inSubfolders = 0;
    QStringList foldersWithNestedVideos = {};
    // Those files, in order (as many as inSubfolders).
    QStringList nestedSources = {};
    // How many of those folders have video files of their own too.
    int foldersAlsoWithOwnVideos = 0;

    int skipped() const { return notVideo + alreadyQueued + missing + unnamable + unlistable; }

    EnqueueOutcome& operator+=(const EnqueueOutcome& other)
    {
        added += other.added;
        notVideo += other.notVideo;
        alreadyQueued += other.alreadyQueued;
        missing += other.missing;
        unnamable += other.unnamable;
        unlistable += other.unlistable;
        problems += other.problems;
        inSubfolders += other.inSubfolders;
        foldersWithNestedVideos += other.foldersWithNestedVideos;
        nestedSources += other.nestedSources;
        foldersAlsoWithOwnVideos += other.foldersAlsoWithOwnVideos;
        return *this;
    }

    bool operator==(const EnqueueOutcome&) const = default;
};
