#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Which file a source path names and in what state: taken when its job
// starts and again before its proxy is kept, so a source replaced, grown or
// rewritten meanwhile never passes for the one that was planned. The status
// change time is kept too: a file rewritten in place with its size and
// modification time put back (touch -r) cannot put that back. Its
// permissions and group are kept for the proxy (a change of them changes the
// status change time too).
struct SourceIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    mode_t mode = 0;
    gid_t group = 0;

    // From the source's status, taken following a symbolic link, as the tools read it.
    static SourceIdentity from(const struct stat& info);

    // The file and its state in one line, as kept work records what it was
    // made from; permissions and group are left out (they change ctime too).
    QString text() const;

    bool operator==(const SourceIdentity&) const = default;
};
