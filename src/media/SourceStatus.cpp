/*
 * Asks StorageQuery for a path's status and sorts the reply into stopped, storage failed or
 * answered.
 */
#include "media/SourceStatus.h"

#include "media/StorageFailure.h"
#include "platform/StorageQuery.h"

SourceStatus SourceStatus::of(const QString& path, const StopToken* stop)
{
    // Without a token the query is never told to stop.
    const auto stopRequested = [stop] { return stop && stop->stopRequested(); };
    const std::variant<StorageQuery::Status, StorageQuery::Unanswered> answer =
        StorageQuery::status(path, stopRequested);
    if (const auto* none = std::get_if<StorageQuery::Unanswered>(&answer)) {
        if (*none == StorageQuery::Unanswered::stopped)
            return {State::stopped, std::nullopt, {}};
        return {State::storageFailed, std::nullopt, StorageFailure::notResponding(path)};
    }
    const StorageQuery::Status& said = std::get<StorageQuery::Status>(answer);
    // Tested before other errors, or a stale handle would pass for an unreadable file.
    if (StorageFailure::isStorageError(said.error))
        return {State::storageFailed, std::nullopt, StorageFailure::failed(path, said.error)};
    // Errors such as ENOENT are still answers, told apart by the empty info.
    if (said.error != 0)
        return {State::answered, std::nullopt, {}};
    return {State::answered, said.info, {}};
}
