#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Shows that a claim's holder is at work: a thread of its own touches the
// claim file's modification time at once and then every interval, however
// long the job's own steps block. Someone waiting for the claim tells a
// working holder from one that stopped (or never was a run) by it.
class ClaimHeartbeat {
public:
    // fd stays open until this is destroyed.
    ClaimHeartbeat(int fd, std::chrono::milliseconds interval);
    ~ClaimHeartbeat();
    ClaimHeartbeat(const ClaimHeartbeat&) = delete;
    ClaimHeartbeat& operator=(const ClaimHeartbeat&) = delete;

private:
    void beat();

    const int m_fd;
    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::thread m_thread;
};
