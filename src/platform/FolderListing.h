#pragma once

#include "platform/ListingSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// One folder's entries as the system lists them, in no order. Read with the
// system's own calls, so that a name Qt cannot carry is reported instead of
// lost, and a link is never followed into a folder. An entry that goes
// while the folder is read is not listed. Read by the helper process of a
// session (ListingSession), so that a storage that stops answering holds no
// thread of the program: the listing then fails with "storage not
// responding", or "stopped" when the session was asked to stop first.
struct FolderListing {
    // Everything that is not a folder, links to files included.
    QStringList files;
    // Folders, not links to them.
    QStringList folders;
    // Links to folders, never descended into.
    QStringList linkedFolders;
    // Names whose bytes do not come back unchanged from text (not valid UTF-8).
    QList<QByteArray> unnamable;
    // The system's reason when the folder could not be listed; empty otherwise.
    QString error;
    // Set with error when the folder is not there, or is no folder: it went
    // (or was replaced) after whoever named it looked.
    bool isGone = false;

    // The folder's own device and inode, when it could be listed.
    dev_t device = 0;
    ino_t inode = 0;

    static FolderListing of(const QString& folder, ListingSession& session);
};
