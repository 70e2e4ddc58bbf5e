#include "ProcessLiveness.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace zanto
{
namespace
{
// The state letter of /proc/<pid>/stat: after the command name in
// parentheses, which may itself hold blanks and parentheses, hence the last
// ')'. Anything unreadable reads as "not a zombie": kill() already said the
// process exists.
bool isZombie (int pid) noexcept
{
    char path[32];
    std::snprintf (path, sizeof (path), "/proc/%d/stat", pid);

    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    char text[512];
    const auto got = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);

    if (got <= 0)
        return false;

    text[got] = 0;
    const char* close = std::strrchr (text, ')');

    return close != nullptr && close[1] == ' ' && close[2] == 'Z';
}
} // namespace

int ProcessLiveness::currentProcessId() noexcept
{
    return (int) ::getpid();
}

bool ProcessLiveness::isAlive (int pid) noexcept
{
    if (pid < 1)
        return false;

    // Signal 0 only checks that the process exists and may be signalled.
    if (::kill ((pid_t) pid, 0) == 0)
        return ! isZombie (pid);

    return errno == EPERM;
}

} // namespace zanto
