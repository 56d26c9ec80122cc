#include "engine/ClaimHeartbeat.h"

#include <sys/stat.h>

ClaimHeartbeat::ClaimHeartbeat(int fd, std::chrono::milliseconds interval)
    : m_fd(fd)
    , m_interval(interval)
    , m_thread([this] { beat(); })
{
}

ClaimHeartbeat::~ClaimHeartbeat()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

void ClaimHeartbeat::beat()
{
    std::unique_lock lock(m_mutex);
    do {
        // Ignored when it fails: a file system that keeps no times gives
        // waiters no sign, and they wait no longer than their limit.
        ::futimens(m_fd, nullptr);
    } while (!m_stopped.wait_for(lock, m_interval, [this] { return m_stopping; }));
}
