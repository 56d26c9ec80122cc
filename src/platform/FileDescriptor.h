#pragma once

// An open file descriptor that closes itself: moved, never copied, so that
// no descriptor is ever closed twice. -1 holds nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Hands the descriptor over; this then holds nothing.
    int release();
    // Closes what this holds now.
    void close();

private:
    int m_fd;
};
