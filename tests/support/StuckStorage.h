#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Storage that stops answering, as a hung network share does: the FUSE file
// system of helpers/stuck_fuse.py, mounted in a folder of its own while this
// lives, a minute at most. Where FUSE cannot be had, unavailable() says why.
class StuckStorage {
public:
    StuckStorage();
    ~StuckStorage();

    // Why the file system could not be mounted, or empty once it is.
    const QString& unavailable() const { return m_unavailable; }
    // A file that reads but is never closed.
    QString stuckFile() const { return m_dir.filePath(QStringLiteral("stuck")); }
    // A folder that is never listed.
    QString silentFolder() const { return m_dir.filePath(QStringLiteral("silent")); }
    // Waits until some process asks for the silent folder's listing; false
    // when none did within the time.
    bool waitForSilentListing(int milliseconds = 10000);
    // Ends the file system: whoever waits on it is answered with an error at
    // once, and the mount goes.
    void release();

private:
    bool isMounted() const;

    QTemporaryDir m_dir;
    QProcess m_storage;
    bool m_mounted = false;
    QString m_unavailable;
};
