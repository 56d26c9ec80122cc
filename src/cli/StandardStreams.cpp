/*
 * Asks for the descriptor's flags, which fails with EBADF when it is closed.
 */
#include "cli/StandardStreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace StandardStreams {

bool outputIsOpen()
{
    return fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF;
}

} // namespace StandardStreams
