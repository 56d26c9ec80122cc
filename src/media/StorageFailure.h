#pragma once

#include "media/Failure.h"

#include <QString>

// The failure of a job whose source's storage did not answer in time, or
// answered that it failed: the storage is named as the cause, in plain words.
namespace StorageFailure {

// Whether an error number is the storage's own rather than the file's: its
// connection or device went ("Transport endpoint is not connected", a stale
// handle, an I/O error and the like).
bool isStorageError(int error);

// The storage holding path did not answer within StorageQuery::waitLimit().
Failure notResponding(const QString& path);

// The storage holding path answered with error, one of isStorageError's.
Failure failed(const QString& path, int error);

} // namespace StorageFailure
