#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <variant>

// Questions to the storage about a path, asked by a helper process of their
// own: a file system that stops answering (a hung network share or FUSE
// volume) holds that helper in the kernel, where no signal reaches it, and
// never a thread of the program. The caller waits for the answer in short
// steps, walks away when it is asked to stop or when the storage has not
// answered within waitLimit(), and the helper, killed, goes whenever the
// storage answers it. The helper keeps none of the program's descriptors, so
// it holds no lock, pipe or terminal of the program's while it waits.
namespace StorageQuery {

// Why there is no answer.
enum class Unanswered {
    // The storage did not answer within the wait limit.
    notResponding,
    // The caller was asked to stop meanwhile.
    stopped,
};

// What stat(2) said: its error number (0 when it succeeded) and, on success, the status.
struct Status {
    int error = 0;
    struct stat info {};
};

// What reading the start of a file said: its error number (0 when it could
// be read) and its first bytes.
struct Start {
    int error = 0;
    QByteArray bytes;
};

// What listing a folder said: its error number (0 when it could be listed)
// and the names of its regular files, hidden ones and links to files too.
struct Names {
    int error = 0;
    QStringList files;
};

using StopRequested = std::function<bool()>;

// Reads what it needs of an opened file and writes its answer with
// writeAnswer. It runs in the helper, between fork and _exit: it may make
// async-signal-safe calls only (pread, fstat, write) and allocates nothing.
using FileReading = void (*)(int file, int answer);

// What a FileReading of a file wrote: the error number of opening the file
// (0 when it opened) and, when it did, the reading's answer.
struct Reading {
    int error = 0;
    QByteArray bytes;
};

// stat(2) of path, following a symbolic link. A folder descriptor handed on
// (-1: none) stays open in the helper under the same number, so that a path
// through /proc/self/fd/<n> names the same folder for it as for the caller.
std::variant<Status, Unanswered> status(const QString& path, const StopRequested& stopRequested,
                                        int handedFolder = -1);

// Up to count bytes from the start of the file at path, opened without
// waiting for a FIFO's writer.
std::variant<Start, Unanswered> start(const QString& path, int count, const StopRequested& stopRequested);

// The answer of reading, given the file at path opened for reading
// (without waiting for a FIFO's writer); handedFolder as for status.
std::variant<Reading, Unanswered> read(const QString& path, FileReading reading, const StopRequested& stopRequested,
                                       int handedFolder = -1);

// Writes all of data to a FileReading's answer; async-signal-safe.
void writeAnswer(int answer, const void* data, size_t size);

// The regular files in folder, as Names holds them, in no particular order.
std::variant<Names, Unanswered> fileNames(const QString& folder, const StopRequested& stopRequested);

// How long the storage is given to answer: FRAMELOOM_STORAGE_WAIT_SECONDS
// from the environment, read on each use, or 30 s. Longer than any healthy
// share takes, short enough that a run does not seem to hang.
std::chrono::seconds waitLimit();

} // namespace StorageQuery
