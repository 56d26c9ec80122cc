/*
 * Mounts a FUSE file system served by a Python helper that can hold requests back, and follows
 * what the helper prints to learn which requests have arrived. The constructors differ in the
 * script and arguments they pass to mount(), which ends with a live mount or a reason in
 * m_unavailable. Printed text gathers in m_output and is not dropped, so a message that came
 * before a wait began still counts.
 */
#include "StuckStorage.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

StuckStorage::StuckStorage()
{
    mount(QStringLiteral("stuck_fuse.py"), {});
}

StuckStorage::StuckStorage(const QString& clip, ClipStall stall)
{
    const QString way = stall == ClipStall::statusAfterListing ? QStringLiteral("status-after-listing")
        : stall == ClipStall::encoderReads                     ? QStringLiteral("encoder-reads")
        : stall == ClipStall::programReads                     ? QStringLiteral("program-reads")
                                                               : QStringLiteral("encoder-closes");
    mount(QStringLiteral("stuck_fuse.py"), {QFileInfo(clip).absoluteFilePath(), way});
}

StuckStorage::StuckStorage(const QString& clip, OutputStall stall)
{
    // The server is handed the backing folder, so the clip is put there before mounting. When the
    // copy fails, nothing is started.
    if (!QFile::copy(clip, m_backing.filePath(QStringLiteral("clip.mov")))) {
        m_unavailable = QStringLiteral("the clip could not be copied");
        return;
    }
    const QString way = stall == OutputStall::atOnce ? QStringLiteral("at-once")
        : stall == OutputStall::onceWritten      ? QStringLiteral("once-written")
                                                 : QStringLiteral("never");
    mount(QStringLiteral("stalling_output_fuse.py"), {m_backing.path(), way});
}

StuckStorage::~StuckStorage()
{
    release();
}

void StuckStorage::mount(const QString& server, const QStringList& arguments)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        m_unavailable = QStringLiteral("FUSE is missing here (/dev/fuse)");
        return;
    }
    // A trial import in a process of its own tells a missing module apart from a mount that fails
    // later.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import fusepy")});
    if (!python.waitForFinished() || python.exitCode() != 0) {
        m_unavailable = QStringLiteral("FUSE is missing here (Debian's python3-fusepy)");
        return;
    }
    m_storage.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_storage.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{testSourceDir() + QStringLiteral("/helpers/") + server, m_dir.path()} + arguments);
    const QDeadlineTimer deadline(10000);
    while (m_storage.waitForStarted() && !isMounted() && m_storage.state() == QProcess::Running
           && !deadline.hasExpired())
        QThread::msleep(20);
    m_mounted = isMounted();
    if (!m_mounted) {
        release();
        m_unavailable = QStringLiteral("FUSE is there, but its file system cannot be mounted here");
    }
}

bool StuckStorage::waitForSilentListing(int milliseconds)
{
    return waitForOutput("listing /silent", milliseconds);
}

bool StuckStorage::heldClip()
{
    m_output += m_storage.readAllStandardOutput();
    // Once true, this stays true, because m_output keeps the earlier messages.
    return m_output.contains("waiting ") || m_output.contains("listing /silent");
}

bool StuckStorage::waitForOutput(const QByteArray& text, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    m_output += m_storage.readAllStandardOutput();
    while (!m_output.contains(text)) {
        // False when the time is up or the server has ended. An expired deadline gives 0 here, so
        // the call does not turn into an endless wait.
        if (!m_storage.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        m_output += m_storage.readAllStandardOutput();
    }
    return true;
}

void StuckStorage::abortConnection()
{
    if (m_storage.state() != QProcess::NotRunning) {
        m_storage.kill();
        m_storage.waitForFinished();
    }
}

void StuckStorage::release()
{
    // The server goes first: its end closes the FUSE connection, which fails the requests still
    // waiting. The lazy unmount alone would only detach the folder and leave them hanging.
    abortConnection();
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    // Makes a second call, such as the destructor's after a test released the storage itself, skip
    // the unmount.
    m_mounted = false;
}

bool StuckStorage::isMounted() const
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(QFile::encodeName(m_dir.path()));
}
