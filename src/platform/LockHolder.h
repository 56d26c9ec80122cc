#pragma once

#include <QString>

// Who holds a lock on a file, as far as this machine can tell: the kernel
// lists every lock with the process that took it in /proc/locks.
namespace LockHolder {

// "pid 4242, user nobody" for a process of this machine, other than this
// one, that holds a lock on the file open at fd; empty when none is seen (a
// holder on another machine sharing the file, or out of this program's
// sight in another pid namespace).
QString describe(int fd);

} // namespace LockHolder
