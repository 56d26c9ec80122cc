/*
 * Keeps the pids of killed helpers in one list, under a mutex, until waitpid has collected them;
 * one still held by its storage stays for a later reapGone().
 */
#include "platform/LeftHelpers.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace LeftHelpers {

namespace {

std::mutex letGoMutex;

std::vector<pid_t>& helpersLetGo()
{
    // Never deleted, so that the list still exists for calls made while static objects are
    // destroyed at exit.
    static auto* const helpers = new std::vector<pid_t>;
    return *helpers;
}

} // namespace

void letGo(pid_t helper)
{
    ::kill(helper, SIGKILL);
    const std::lock_guard lock(letGoMutex);
    helpersLetGo().push_back(helper);
}

void reapGone()
{
    const std::lock_guard lock(letGoMutex);
    std::vector<pid_t>& helpers = helpersLetGo();
    // 0 means still running and keeps the pid; the pid itself (reaped) or -1 (no such child) drops
    // it.
    helpers.erase(std::remove_if(helpers.begin(), helpers.end(),
                                 [](pid_t helper) { return ::waitpid(helper, nullptr, WNOHANG) != 0; }),
                  helpers.end());
}

// After true the system may reuse the pid, so it must not reach letGo().
bool reapedWithin(pid_t helper, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (::waitpid(helper, nullptr, WNOHANG) == helper)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace LeftHelpers
