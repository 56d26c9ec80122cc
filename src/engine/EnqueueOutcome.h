#pragma once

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

    int skipped() const { return notVideo + alreadyQueued + missing; }

    EnqueueOutcome& operator+=(const EnqueueOutcome& other)
    {
        added += other.added;
        notVideo += other.notVideo;
        alreadyQueued += other.alreadyQueued;
        missing += other.missing;
        return *this;
    }

    bool operator==(const EnqueueOutcome&) const = default;
};
