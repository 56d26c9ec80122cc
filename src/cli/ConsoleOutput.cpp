#include "cli/ConsoleOutput.h"

#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A reader that went away stops the run through SIGPIPE; the proxies and the
// manifest never depend on what reaches the console.
void print(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

namespace ConsoleOutput {

void printOut(const QByteArray& bytes)
{
    print(stdout, bytes);
}

void printOut(const QString& text)
{
    print(stdout, text.toUtf8());
}

void printError(const QString& text)
{
    print(stderr, text.toUtf8());
}

bool outputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

int terminalColumns()
{
    winsize size{};
    // The call fails when output is a pipe or a file, and a terminal may report 0 columns; both
    // give 80.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

} // namespace ConsoleOutput
