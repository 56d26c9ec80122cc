#include "media/SourceStatus.h"

#include "platform/StorageQuery.h"
#include "platform/SystemError.h"

#include <QList>

#include <cerrno>

namespace {

// Errors of the storage itself rather than of the file: its connection or device went.
bool isStorageError(int error)
{
    static const QList<int> storageErrors = {ENOTCONN, ECONNABORTED, EIO,     ESTALE,   ETIMEDOUT, EHOSTDOWN,
                                             EHOSTUNREACH, ENETDOWN, ENETUNREACH, EREMOTEIO, ENOLINK, ECOMM};
    return storageErrors.contains(error);
}

Failure notResponding(const QString& path)
{
    const qint64 seconds = StorageQuery::waitLimit().count();
    return {FailureKind::storageFailed, QStringLiteral("storage not responding"),
            QStringLiteral("The storage that holds %1 did not answer within %2 s (a network share or volume that "
                           "hangs). Nothing made from it is kept; encode it again once the storage answers.")
                .arg(path)
                .arg(seconds)};
}

Failure failed(const QString& path, int error)
{
    const QString said = SystemError::text(error);
    return {FailureKind::storageFailed, QStringLiteral("storage failed: %1").arg(said),
            QStringLiteral("The storage that holds %1 failed (%2): its connection or device went. Nothing made "
                           "from it is kept; encode it again once the storage is back.")
                .arg(path, said)};
}

} // namespace

SourceStatus SourceStatus::of(const QString& path, const StopToken* stop)
{
    const auto stopRequested = [stop] { return stop && stop->stopRequested(); };
    const std::variant<StorageQuery::Status, StorageQuery::Unanswered> answer =
        StorageQuery::status(path, stopRequested);
    if (const auto* none = std::get_if<StorageQuery::Unanswered>(&answer)) {
        if (*none == StorageQuery::Unanswered::stopped)
            return {State::stopped, std::nullopt, {}};
        return {State::storageFailed, std::nullopt, notResponding(path)};
    }
    const StorageQuery::Status& said = std::get<StorageQuery::Status>(answer);
    if (isStorageError(said.error))
        return {State::storageFailed, std::nullopt, failed(path, said.error)};
    if (said.error != 0)
        return {State::answered, std::nullopt, {}};
    return {State::answered, said.info, {}};
}
