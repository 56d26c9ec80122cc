/*
 * Runs a Python FUSE server as a child process and reads the kernel's mount table to learn when
 * its mount is up. Construction ends with a live mount or with a reason in m_unavailable. The
 * destructor uses the same release() that clears up after a failed start.
 */
#include "SshfsStandIn.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

SshfsStandIn::SshfsStandIn(const QString& folder)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        m_unavailable = QStringLiteral("FUSE is missing here (/dev/fuse)");
        return;
    }
    m_fileSystem.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_fileSystem.start(QStringLiteral("/usr/bin/python3"),
                       {testSourceDir() + QStringLiteral("/helpers/sshfs_standin.py"), folder, m_mountPoint.path()});
    const QDeadlineTimer deadline(10000);
    // Ends at the mount, at the server's exit or after ten seconds, so a server that dies early
    // does not cost the full wait.
    while (m_fileSystem.waitForStarted() && !isMounted() && m_fileSystem.state() == QProcess::Running
           && !deadline.hasExpired())
        QThread::msleep(20);
    m_mounted = isMounted();
    if (!m_mounted) {
        release();
        m_unavailable = QStringLiteral("FUSE or Debian's python3-fusepy is missing, or cannot mount here");
    }
}

SshfsStandIn::~SshfsStandIn()
{
    release();
}

bool SshfsStandIn::isMounted() const
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    const QByteArray point = QFile::encodeName(m_mountPoint.path()).replace(" ", "\\040");
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(' ' + point + " fuse.sshfs ");
}

void SshfsStandIn::release()
{
    if (m_fileSystem.state() != QProcess::NotRunning) {
        m_fileSystem.kill();
        m_fileSystem.waitForFinished();
    }
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint.path()});
    m_mounted = false;
}
