#include "engine/ClaimHeartbeat.h"

#include <sys/stat.h>

namespace {

// Ignored when it fails: a file system that keeps no times gives waiters no
// sign, and they wait no longer than their limit.
void touch(int fd)
{
    ::futimens(fd, nullptr);
}

} // namespace

ClaimHeartbeat::ClaimHeartbeat(int fd, std::chrono::milliseconds interval)
    : m_beats(interval, [fd] { touch(fd); })
{
    touch(fd);
}
