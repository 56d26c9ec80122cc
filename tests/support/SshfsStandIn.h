#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A folder seen read-only through the FUSE file system of
// helpers/sshfs_standin.py, mounted as sshfs mounts (type fuse.sshfs) while
// this lives, a minute at most: a file system whose locks stay on this
// machine. Where FUSE cannot be had, unavailable() says why.
class SshfsStandIn {
public:
    explicit SshfsStandIn(const QString& folder);
    ~SshfsStandIn();

    const QString& unavailable() const { return m_unavailable; }
    // Where folder is seen through it.
    QString path() const { return m_mountPoint.path(); }

private:
    bool isMounted() const;
    void release();

    // With a space in its name, as the mount table writes escaped.
    QTemporaryDir m_mountPoint{QDir::tempPath() + QStringLiteral("/sshfs stand-in-XXXXXX")};
    QProcess m_fileSystem;
    bool m_mounted = false;
    QString m_unavailable;
};
