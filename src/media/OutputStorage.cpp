/*
 * Tells whether the storage behind a path answers: of turns a SourceStatus into a Check that keeps
 * the failure or the stop apart, while answersSoon asks StorageQuery itself and settles for yes or
 * no within a short limit.
 */
#include "media/OutputStorage.h"

#include "media/SourceStatus.h"
#include "media/StorageFailure.h"
#include "platform/StorageQuery.h"

#include <chrono>
#include <variant>

namespace OutputStorage {

namespace {

constexpr std::chrono::seconds soon(1);

} // namespace

Check of(const QString& path, const StopToken* stop)
{
    const SourceStatus status = SourceStatus::of(path, stop);
    switch (status.state) {
    case SourceStatus::State::answered:
        return {};
    case SourceStatus::State::storageFailed:
        return {Check::State::failed, status.failure};
    case SourceStatus::State::stopped:
        return {Check::State::stopped, {}};
    }
    return {};
}

bool answersSoon(const QString& path)
{
    const auto deadline = std::chrono::steady_clock::now() + soon;
    // The deadline serves as the stop condition. An answer carrying an error that isStorageError
    // does not count still means yes.
    const auto answer = StorageQuery::status(path, [deadline] { return std::chrono::steady_clock::now() >= deadline; });
    const auto* said = std::get_if<StorageQuery::Status>(&answer);
    return said && !StorageFailure::isStorageError(said->error);
}

} // namespace OutputStorage
