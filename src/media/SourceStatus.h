#pragma once

#include "media/Failure.h"
#include "media/StopToken.h"

#include <QString>

#include <optional>
#include <sys/stat.h>

// What the file system says of a source, asked where neither a stop nor a
// storage that stops answering can hold the run (StorageQuery). A storage
// that does not answer in time, or answers that it failed (a FUSE or network
// connection gone: "Transport endpoint is not connected" and the like), ends
// the job with the storage named as its cause, never as a changed source.
struct SourceStatus {
    enum class State {
        // The storage answered; info holds the file's status unless it cannot be read (gone, no right).
        answered,
        // The storage did not answer, or failed: failure says so.
        storageFailed,
        // The run was asked to stop first.
        stopped,
    };

    State state = State::answered;
    std::optional<struct stat> info;
    Failure failure{};

    // Following a symbolic link, as the tools read it.
    static SourceStatus of(const QString& path, const StopToken* stop);
};
