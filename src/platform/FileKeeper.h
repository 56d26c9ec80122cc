#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>

#include <chrono>
#include <sys/types.h>

// A file held open, with the flock on it, by a helper process of its own
// rather than by the program. A file system that stops answering (a hung
// network share or FUSE volume) holds that helper in the kernel, never a
// thread of the program; and the program holds no descriptor of the file,
// whose closing such a file system would hold, so that it can always end.
// The helper touches the file's modification time at once and then every
// interval, to show that its holder is at work. Each request waits for the
// helper's answer a bounded time; a helper that does not answer is killed and
// left to go whenever its storage answers. The lock goes with the helper: when
// the file is let go, when the keeper is destroyed, and when the program ends
// in any way.
class FileKeeper {
public:
    // Requests larger than this are refused (EMSGSIZE).
    static constexpr qsizetype largestContent = 64 * 1024;

    FileKeeper() = default;
    // Hands file, and its flock with it, to a new helper; the descriptor
    // given is closed. folder is the open folder that holds the file as
    // name, and outer the one that holds folder as folderName: the helper
    // removes them when the file is let go empty, as far as they are open.
    // Not held when no helper could be made.
    FileKeeper(FileDescriptor file, FileDescriptor folder, const QByteArray& name, FileDescriptor outer,
               const QByteArray& folderName, std::chrono::milliseconds interval);
    FileKeeper(FileKeeper&& other) noexcept;
    FileKeeper& operator=(FileKeeper&& other) noexcept;
    FileKeeper(const FileKeeper&) = delete;
    FileKeeper& operator=(const FileKeeper&) = delete;
    // Lets the file go, as release() does.
    ~FileKeeper();

    bool isHeld() const { return m_helper > 0; }

    // Makes the file hold content and nothing else, on the disk before this
    // returns: 0, the error, or ETIMEDOUT when the storage did not answer
    // within waitLimit.
    int write(const QByteArray& content, std::chrono::milliseconds waitLimit);
    // Cuts the file to nothing; as write.
    int clear(std::chrono::milliseconds waitLimit);
    // Lets the file go, and its lock: removed when it is empty and still at
    // its name, with its folder when that is empty then. Waits for that at
    // most waitLimit; the helper goes on by itself after that.
    void release(std::chrono::milliseconds waitLimit);

private:
    // Sends a request and waits for its answer: 0, the error, or ETIMEDOUT.
    int ask(char request, const QByteArray& content, std::chrono::milliseconds waitLimit);
    void letGo();

    pid_t m_helper = -1;
    FileDescriptor m_channel;
};
