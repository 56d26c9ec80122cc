/*
 * Posts a task to another thread and blocks until it has run or a stop is requested; the flags
 * under one mutex decide which came first.
 */
#include "engine/MainThreadCall.h"

#include "media/StopToken.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct Handshake {
    std::mutex mutex;
    std::condition_variable finished;
    bool hasRun = false;
    bool abandoned = false;
};

} // namespace

bool runOnThreadOfAndWait(QObject* context, const StopToken& stop, const std::function<void()>& task)
{
    if (QThread::currentThread() == context->thread()) {
        task();
        return true;
    }

    // Shared, because the queued call may outlive this function after a stop.
    auto handshake = std::make_shared<Handshake>();
    QMetaObject::invokeMethod(
        context,
        [handshake, task] {
            // Held throughout the task, so the caller cannot give up halfway through it.
            std::lock_guard lock(handshake->mutex);
            if (handshake->abandoned)
                return;
            task();
            handshake->hasRun = true;
            handshake->finished.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(handshake->mutex);
    while (!handshake->hasRun) {
        if (stop.stopRequested()) {
            handshake->abandoned = true;
            return false;
        }
        // Frees the mutex while waiting; the 20 ms limit lets a stop be noticed.
        handshake->finished.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}
