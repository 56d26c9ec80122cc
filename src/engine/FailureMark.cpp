#include "engine/FailureMark.h"

#include "platform/NoFollow.h"
#include "platform/SharedAccess.h"

#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

// Whoever finds a mark unheld removes it at once, holding it alone for a
// moment: a run that comes to hold it just then tries again this often.
constexpr int holdAttempts = 5;
constexpr std::chrono::milliseconds holdRetryInterval(20);

// "<proxy name without _proxy.mp4>.fail" beside the ".claim" of the same source,
// never longer than the claim's name.
QString markPath(const OutputLocations& out)
{
    const QString claimSuffix = QStringLiteral(".claim");
    QString path = out.claimFile;
    if (path.endsWith(claimSuffix))
        path.chop(claimSuffix.size());
    return path + QStringLiteral(".fail");
}

bool isRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The mark's file when it is there and a regular file.
FileDescriptor openExisting(const QString& outDir, const QString& path)
{
    FileDescriptor file = NoFollow::open(outDir, path, O_RDONLY | O_NONBLOCK);
    if (file.isOpen() && !isRegularFile(file.get()))
        return FileDescriptor();
    return file;
}

// A mark nobody else holds goes; true when it went, or was gone already.
bool removeUnlessHeld(const QString& outDir, const QString& path, int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (NoFollow::isAt(fd, outDir, path))
        NoFollow::removeFile(outDir, path);
    return true;
}

} // namespace

FailureMark FailureMark::hold(const OutputLocations& out)
{
    FailureMark mark;
    const QString path = markPath(out);
    for (int attempt = 0; attempt < holdAttempts; ++attempt) {
        // Open to everyone who may work in the work area: they mark failures there too.
        FileDescriptor file = SharedAccess::open(out.outDir, path, O_RDONLY | O_NONBLOCK);
        if (!file.isOpen() || !isRegularFile(file.get()))
            return mark;
        // A lock on a mark removed meanwhile marks nothing: tried again.
        if (::flock(file.get(), LOCK_SH | LOCK_NB) == 0 && NoFollow::isAt(file.get(), out.outDir, path)) {
            mark.m_outDir = out.outDir;
            mark.m_path = path;
            mark.m_fd = std::move(file);
            return mark;
        }
        std::this_thread::sleep_for(holdRetryInterval);
    }
    return mark;
}

bool FailureMark::isHeld(const OutputLocations& out)
{
    const QString path = markPath(out);
    const FileDescriptor file = openExisting(out.outDir, path);
    return file.isOpen() && !removeUnlessHeld(out.outDir, path, file.get());
}

FailureMark& FailureMark::operator=(FailureMark&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    m_outDir = std::move(other.m_outDir);
    m_path = std::move(other.m_path);
    m_fd = std::move(other.m_fd);
    return *this;
}

FailureMark::~FailureMark()
{
    release();
}

void FailureMark::release()
{
    if (!m_fd.isOpen())
        return;
    // The last run to let go takes the mark, and the work area when nothing else is in it.
    if (removeUnlessHeld(m_outDir, m_path, m_fd.get()))
        NoFollow::removeEmptyFolder(m_outDir, QFileInfo(m_path).path());
    m_fd.close();
}
