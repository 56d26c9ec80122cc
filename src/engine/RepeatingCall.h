#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls a function every interval on a thread of its own, until destroyed;
// the destructor returns once the last call is over.
class RepeatingCall {
public:
    RepeatingCall(std::chrono::milliseconds interval, std::function<void()> call);
    ~RepeatingCall();
    RepeatingCall(const RepeatingCall&) = delete;
    RepeatingCall& operator=(const RepeatingCall&) = delete;

private:
    void repeat();

    const std::chrono::milliseconds m_interval;
    const std::function<void()> m_call;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::thread m_thread;
};
