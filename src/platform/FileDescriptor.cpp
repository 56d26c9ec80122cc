#include "platform/FileDescriptor.h"

#include <utility>

#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Moving onto itself must not close the descriptor it keeps.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    return std::exchange(m_fd, -1);
}

void FileDescriptor::close()
{
    // The descriptor is gone even when close fails, and a write that must have
    // reached the disk was checked with fsync or fdatasync before.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}
