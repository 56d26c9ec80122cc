#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

// What a job sees of a claim that someone else holds: which file it is, when
// its holder last touched it (its FileKeeper), and who holds it, where this
// machine can see that.
struct ClaimSighting {
    QString file;
    dev_t device = 0;
    ino_t inode = 0;
    // The claim file's modification time, in nanoseconds.
    qint64 touched = 0;
    // As LockHolder describes it; empty when not seen.
    QString holder;
    // Another job of this program holds it.
    bool heldHere = false;

    // The claim file at file, open at fd.
    static ClaimSighting of(const QString& file, int fd, bool heldHere);

    // The same file, touched at the same time.
    bool isUnchangedFrom(const ClaimSighting& earlier) const;
};
