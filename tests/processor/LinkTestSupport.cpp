/*
 * Helpers for tests that talk to a peer over loopback UDP: a polling wait, a raw datagram socket,
 * and a process id whose process is gone.
 */
#include "LinkTestSupport.h"

#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zanto::test
{

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        // The condition is tested before the deadline, so even a timeout of 0 gives it one check.
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

RawPeer::RawPeer()
{
    // Port 0 lets the system pick a free port; when binding fails, port stays 0.
    if (socket.bindToPort (0, "127.0.0.1"))
        port = socket.getBoundPort();
}

void RawPeer::send (int toPort, const void* bytes, int size)
{
    socket.write ("127.0.0.1", toPort, bytes, size);
}

void RawPeer::send (int toPort, const juce::String& text)
{
    send (toPort, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

juce::String RawPeer::receive (int timeoutMs)
{
    if (socket.waitUntilReady (true, timeoutMs) != 1)
        return {};

    char buffer[1024];
    const int got = socket.read (buffer, (int) sizeof (buffer), false);
    return got > 0 ? juce::String::fromUTF8 (buffer, got) : juce::String();
}

int deadProcessId()
{
    pid_t pid = 0;
    char program[] = "/bin/true";
    char* argv[] = { program, nullptr };

    if (::posix_spawn (&pid, program, nullptr, nullptr, argv, environ) != 0)
        return 0;

    // Until it is waited for, an ended child stays a zombie and its id still counts as existing.
    int status = 0;
    ::waitpid (pid, &status, 0);
    return (int) pid;
}

} // namespace zanto::test
