#pragma once

#include "media/Failure.h"
#include "media/StopToken.h"

#include <QString>

#include <optional>

// Whether the storage a job writes to answers, asked where neither a stop nor
// a storage that stops answering can hold the run (StorageQuery): before a
// job first touches its output folder, and before the steps of its end. No
// thread of the program makes a call there that the storage could hold for
// good: a storage that does not answer fails the job ("storage not
// responding"), one that answers that it failed names itself.
namespace OutputStorage {

struct Check {
    enum class State {
        // The storage answered; whether path is there does not matter.
        answers,
        // It did not answer in time, or failed: failure says so.
        failed,
        // The run was asked to stop first.
        stopped,
    };
    State state = State::answers;
    Failure failure{};
};

// Asks the storage that holds path, which need not exist yet.
Check of(const QString& path, const StopToken* stop);

// Whether it answers within a second, for the steps after a stop, which
// nobody should wait for: a storage that does not is left alone.
bool answersSoon(const QString& path);

} // namespace OutputStorage
