#include "engine/WorkClaim.h"

#include "engine/LockWaits.h"
#include "platform/NoFollow.h"
#include "platform/SharedAccess.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The claim files this program holds. flock already keeps two descriptors of
// one program apart on a local disk, but on NFS it is carried out by locks
// that belong to the whole program.
std::mutex heldMutex;
std::set<std::pair<dev_t, ino_t>> held;

} // namespace

WorkClaim WorkClaim::take(const QString& outputFolder, const QString& claimFile)
{
    WorkClaim claim;
    claim.m_outputFolder = outputFolder;
    claim.m_path = claimFile;
    // A holder that is just giving the claim up removes the file under us;
    // a lock on a removed file claims nothing, so that is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Open to everyone who may work in the work area: they claim work there too.
        FileDescriptor file = SharedAccess::open(outputFolder, claimFile, O_RDWR | O_NONBLOCK);
        if (!file.isOpen()) {
            claim.m_problem = SharedAccess::whyRefused(claimFile, errno);
            return claim;
        }
        struct stat opened {};
        if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            claim.m_problem = QStringLiteral("not a regular file");
            return claim;
        }
        // Removed by a holder giving it up since it was opened: try again.
        if (opened.st_nlink == 0)
            continue;
        // A hard link would have its other name's content taken for a line, then cut off.
        if (opened.st_nlink != 1) {
            claim.m_problem = QStringLiteral("more than one link");
            claim.m_state = State::refused;
            return claim;
        }
        const std::pair<dev_t, ino_t> identity{opened.st_dev, opened.st_ino};
        std::lock_guard lock(heldMutex);
        const bool heldHere = held.count(identity) > 0;
        if (heldHere || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            const bool busy = heldHere || errno == EWOULDBLOCK;
            claim.m_problem = busy ? QString() : SystemError::text(errno);
            if (busy) {
                claim.m_state = State::busy;
                claim.m_sighting = ClaimSighting::of(claimFile, file.get(), heldHere);
            }
            return claim;
        }
        if (!NoFollow::isAt(file.get(), outputFolder, claimFile))
            continue;
        held.insert(identity);
        claim.m_state = State::held;
        claim.m_fd = std::move(file);
        claim.m_device = opened.st_dev;
        claim.m_inode = opened.st_ino;
        claim.m_heartbeat = std::make_unique<ClaimHeartbeat>(claim.m_fd.get(), LockWaits::current().heartbeat());
        return claim;
    }
    claim.m_state = State::busy;
    return claim;
}

WorkClaim::WorkClaim(WorkClaim&& other) noexcept
{
    *this = std::move(other);
}

WorkClaim& WorkClaim::operator=(WorkClaim&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_state = other.m_state;
    m_problem = std::move(other.m_problem);
    m_sighting = std::move(other.m_sighting);
    m_outputFolder = std::move(other.m_outputFolder);
    m_path = std::move(other.m_path);
    m_fd = std::move(other.m_fd);
    m_device = other.m_device;
    m_inode = other.m_inode;
    m_heartbeat = std::move(other.m_heartbeat);
    other.m_state = State::failed;
    return *this;
}

WorkClaim::~WorkClaim()
{
    release();
}

QByteArray WorkClaim::pendingLine(qsizetype maxBytes) const
{
    return !m_fd.isOpen() ? QByteArray() : NoFollow::readAt(m_fd.get(), 0, maxBytes);
}

QString WorkClaim::setPendingLine(const QByteArray& line)
{
    if (!m_fd.isOpen())
        return QStringLiteral("Could not write %1: the claim is not held").arg(m_path);
    errno = 0;
    const bool written = ::pwrite(m_fd.get(), line.constData(), line.size(), 0) == line.size()
        && ::ftruncate(m_fd.get(), line.size()) == 0 && ::fdatasync(m_fd.get()) == 0;
    if (written)
        return QString();
    // A short write leaves errno alone; a full disk is the usual cause.
    const QString reason = errno != 0 ? SystemError::text(errno) : QStringLiteral("No space left on device");
    clearPending();
    return QStringLiteral("Could not write %1: %2").arg(m_path, reason);
}

void WorkClaim::clearPending()
{
    // A line that cannot be cut off stays for the next holder, who logs it
    // only when its proxy is in place and the log lacks it.
    if (m_fd.isOpen() && ::ftruncate(m_fd.get(), 0) != 0)
        return;
}

void WorkClaim::release()
{
    if (!m_fd.isOpen())
        return;
    m_heartbeat.reset();
    struct stat info {};
    // Removed while still locked, so nobody takes a claim on a file that is going.
    if (::fstat(m_fd.get(), &info) == 0 && info.st_size == 0) {
        NoFollow::removeFile(m_outputFolder, m_path);
        // The work area goes with its last claim; it is made again when needed.
        NoFollow::removeEmptyFolder(m_outputFolder, QFileInfo(m_path).path());
    }
    {
        std::lock_guard lock(heldMutex);
        held.erase({m_device, m_inode});
    }
    m_fd.close();
    m_state = State::failed;
}
