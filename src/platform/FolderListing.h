#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One folder's entries as the system lists them, in no order. Read with the
// system's own calls, so that a name Qt cannot carry is reported instead of
// lost, and a link is never followed into a folder. An entry that goes
// while the folder is read is not listed.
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

    static FolderListing of(const QString& folder);
};
