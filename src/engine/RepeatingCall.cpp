/*
 * The callback runs on the worker thread with the mutex released, and setting m_stopping under
 * that mutex lets the destructor cut a wait short.
 */
#include "engine/RepeatingCall.h"

RepeatingCall::RepeatingCall(std::chrono::milliseconds interval, std::function<void()> call)
    : m_interval(interval)
    , m_call(std::move(call))
    , m_thread([this] { repeat(); })
{
}

RepeatingCall::~RepeatingCall()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

void RepeatingCall::repeat()
{
    std::unique_lock lock(m_mutex);
    // The first call comes one whole interval after construction.
    while (!m_stopped.wait_for(lock, m_interval, [this] { return m_stopping; })) {
        lock.unlock();
        m_call();
        lock.lock();
    }
}
