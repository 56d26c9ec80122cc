/*
 * Starts a dbus-daemon as a child, reads the address it prints through a pipe and exports it to
 * this process and its later children.
 */
#include "PrivateSessionBus.h"

#include <QByteArray>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The daemon's first line on its address pipe.
QByteArray readLine(int fd)
{
    QByteArray line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line.append(c);
    return line;
}

} // namespace

QString usePrivateSessionBus()
{
    int addressPipe[2];
    if (pipe(addressPipe) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const pid_t parent = getpid();
    const pid_t daemon = fork();
    if (daemon < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (daemon == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come.
        if (getppid() != parent)
            _exit(1);
        close(addressPipe[0]);
        const QByteArray printAddress = "--print-address=" + QByteArray::number(addressPipe[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", printAddress.constData(), nullptr);
        _exit(127);
    }
    // While the parent held the write end, a daemon that failed to start would leave readLine
    // waiting forever instead of meeting the end of the pipe.
    close(addressPipe[1]);
    const QByteArray address = readLine(addressPipe[0]);
    close(addressPipe[0]);
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
    return QString();
}
