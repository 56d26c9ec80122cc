#include "engine/WorkClaim.h"

#include "engine/LockWaits.h"
#include "engine/PendingLine.h"
#include "platform/NoFollow.h"
#include "platform/SharedAccess.h"
#include "platform/StorageQuery.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A claim is let go of at the end of its job, or when the run stops: that
// waits no longer than this for a storage that stops answering.
constexpr std::chrono::seconds releaseWait(2);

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
        // Read now: from here on only the claim's keeper holds the file.
        claim.m_leftLine = NoFollow::readAt(file.get(), 0, PendingLine::longest + 1);
        const QString area = QFileInfo(claimFile).path();
        claim.m_keeper = FileKeeper(std::move(file), NoFollow::open(outputFolder, area, O_RDONLY | O_DIRECTORY),
                                    QFile::encodeName(QFileInfo(claimFile).fileName()),
                                    FileDescriptor(::open(QFile::encodeName(outputFolder).constData(),
                                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                                    QFile::encodeName(QFileInfo(area).fileName()), LockWaits::current().heartbeat());
        if (!claim.m_keeper.isHeld()) {
            claim.m_problem = QStringLiteral("its keeper could not be started");
            return claim;
        }
        held.insert(identity);
        claim.m_state = State::held;
        claim.m_device = opened.st_dev;
        claim.m_inode = opened.st_ino;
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
    m_leftLine = std::move(other.m_leftLine);
    m_keeper = std::move(other.m_keeper);
    m_device = other.m_device;
    m_inode = other.m_inode;
    other.m_state = State::failed;
    return *this;
}

WorkClaim::~WorkClaim()
{
    release();
}

QByteArray WorkClaim::pendingLine(qsizetype maxBytes) const
{
    return m_keeper.isHeld() ? m_leftLine.left(maxBytes) : QByteArray();
}

QString WorkClaim::setPendingLine(const QByteArray& line)
{
    if (!m_keeper.isHeld())
        return QStringLiteral("Could not write %1: the claim is not held").arg(m_path);
    const int error = m_keeper.write(line, StorageQuery::waitLimit());
    if (error == 0)
        return QString();
    clearPending();
    if (error == ETIMEDOUT)
        return QStringLiteral("Could not write %1: its storage did not answer within %2 s")
            .arg(m_path)
            .arg(StorageQuery::waitLimit().count());
    return QStringLiteral("Could not write %1: %2").arg(m_path, SystemError::text(error));
}

void WorkClaim::clearPending()
{
    m_leftLine.clear();
    // A line that cannot be cut off stays for the next holder, who logs it
    // only when its proxy is in place and the log lacks it.
    m_keeper.clear(StorageQuery::waitLimit());
}

void WorkClaim::release()
{
    letGo(releaseWait);
}

void WorkClaim::abandon()
{
    letGo(std::chrono::milliseconds(0));
}

void WorkClaim::letGo(std::chrono::milliseconds waitLimit)
{
    if (!m_keeper.isHeld())
        return;
    // Forgotten first: once the file is removed, a claim file made meanwhile
    // by another job may get its inode number, and is no claim of this one.
    // The lock itself still keeps everyone off until the keeper lets go.
    {
        std::lock_guard lock(heldMutex);
        held.erase({m_device, m_inode});
    }
    // The file goes unless it keeps a line, and the work area with its last claim; it is made again when needed.
    m_keeper.release(waitLimit);
    m_state = State::failed;
}
