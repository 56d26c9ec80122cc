/*
 * Sorts error numbers into the storage's own and the rest, and words the two failures a storage
 * can cause. Both share one failure kind and differ in title and detail.
 */
#include "media/StorageFailure.h"

#include "platform/StorageQuery.h"
#include "platform/SystemError.h"

#include <QList>

#include <cerrno>

namespace StorageFailure {

bool isStorageError(int error)
{
    // Errors outside this list, such as ENOENT or EACCES, count as the file's own.
    static const QList<int> storageErrors = {ENOTCONN, ECONNABORTED, EIO,     ESTALE,   ETIMEDOUT, EHOSTDOWN,
                                             EHOSTUNREACH, ENETDOWN, ENETUNREACH, EREMOTEIO, ENOLINK, ECOMM};
    return storageErrors.contains(error);
}

Failure notResponding(const QString& path)
{
    // Read from StorageQuery, so the message follows any change of the limit.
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
    // One arg call fills in path and error text together, so a "%2" within the path stays as it
    // is.
    return {FailureKind::storageFailed, QStringLiteral("storage failed: %1").arg(said),
            QStringLiteral("The storage that holds %1 failed (%2): its connection or device went. Nothing made "
                           "from it is kept; encode it again once the storage is back.")
                .arg(path, said)};
}

} // namespace StorageFailure
