#include "platform/SystemError.h"

#include <cstring>

namespace {

// glibc's strerror_r returns the message (in the buffer or a static text of
// its own); the POSIX form returns a status and fills the buffer.
[[maybe_unused]] const char* messageOf(const char* returned, const char*)
{
    return returned;
}

[[maybe_unused]] const char* messageOf(int, const char* buffer)
{
    return buffer;
}

} // namespace

namespace SystemError {

QString text(int error)
{
    char buffer[256] = {};
    return QString::fromLocal8Bit(messageOf(strerror_r(error, buffer, sizeof buffer), buffer));
}

} // namespace SystemError
