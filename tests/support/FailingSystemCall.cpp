#include "FailingSystemCall.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FailingSystemCall {

namespace {

#if defined(__x86_64__)
constexpr unsigned int thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int thisArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "FailingSystemCall knows the seccomp architecture of x86_64 and aarch64 only"
#endif

using Program = std::vector<sock_filter>;

// Every call of systemCalls fails with error; calls of another architecture's
// numbering pass, and so does every other call.
Program filterProgram(std::initializer_list<long> systemCalls, int error)
{
    Program program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // A match jumps over the comparisons after it and the allowing return.
    auto jumpToRefusal = static_cast<unsigned char>(systemCalls.size());
    for (const long systemCall : systemCalls) {
        const auto number = static_cast<unsigned int>(systemCall);
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, jumpToRefusal--, 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned int>(error) & SECCOMP_RET_DATA)));
    return program;
}

// Runs in a child between fork and exec, so it allocates nothing.
bool install(Program& program)
{
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without new privileges, anyone may set a filter up.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace

QString whyUnavailable()
{
    Program program = filterProgram({__NR_getppid}, EPERM);
    const pid_t child = fork();
    if (child < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (child == 0)
        _exit(install(program) ? 0 : errno);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return QStringLiteral("the trial process did not end");
    if (WEXITSTATUS(status) != 0)
        return QStringLiteral("a seccomp filter cannot be set up: %1")
            .arg(QString::fromLocal8Bit(std::strerror(WEXITSTATUS(status))));
    return QString();
}

std::function<void()> failing(std::initializer_list<long> systemCalls, int error)
{
    const auto program = std::make_shared<Program>(filterProgram(systemCalls, error));
    return [program] {
        if (!install(*program))
            _exit(125);
    };
}

} // namespace FailingSystemCall
