#include "engine/FailedProxy.h"

#include "media/FileReplacement.h"
#include "media/ProxyOrigin.h"
#include "platform/NoFollow.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace FailedProxy {

namespace {

// Whether the file at out.failedOutput is a proxy that this source's tag
// names: a regular file, no link, that ffprobe reads as an MP4 with video.
bool isEarlierOfSource(const OutputLocations& out, const QString& sourcePath, bool shared, const StopToken* stop)
{
    const FileDescriptor file = NoFollow::open(out.outDir, out.failedOutput, O_RDONLY | O_NONBLOCK);
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const ProxyOrigin::Facts facts = ProxyOrigin::inspect(out.failedOutput, stop);
    // ffprobe reads by name: the file it read must be the one that was looked at.
    return facts.isProxy && facts.origin && isOriginOf(*facts.origin, sourcePath, shared)
        && NoFollow::isAt(file.get(), out.outDir, out.failedOutput);
}

} // namespace

QString keep(const OutputLocations& out, const QString& finishedPath, const QString& sourcePath, bool shared,
             const StopToken* stop)
{
    const QString failed = out.failedOutput;
    if (NoFollow::kindOf(out.outDir, failed) != NoFollow::Kind::missing) {
        if (!isEarlierOfSource(out, sourcePath, shared, stop))
            return QStringLiteral("something else is at %1, and is left as it is").arg(failed);
        NoFollow::removeFile(out.outDir, failed);
    }
    return moveIntoPlace(out.outDir, finishedPath, failed);
}

void removeEarlier(const OutputLocations& out, const QString& sourcePath, bool shared, const StopToken* stop)
{
    if (NoFollow::kindOf(out.outDir, out.failedOutput) == NoFollow::Kind::missing)
        return;
    if (isEarlierOfSource(out, sourcePath, shared, stop))
        NoFollow::removeFile(out.outDir, out.failedOutput);
}

} // namespace FailedProxy
