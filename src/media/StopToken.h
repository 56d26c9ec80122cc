#pragma once

#include <atomic>

// Shared between a background run and its owner: the owner asks the run to
// stop (when the program quits), and every blocking wait of the run watches it.
class StopToken {
public:
    void requestStop() { m_stopRequested.store(true); }
    bool stopRequested() const { return m_stopRequested.load(); }

private:
    std::atomic<bool> m_stopRequested{false};
};
