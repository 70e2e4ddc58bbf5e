#include "standalone/SignauxArret.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace zanto
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The write end of the pipe, read by the signal handler: a lock-free atomic
// is the only kind of shared state a handler may touch.
std::atomic<int> tubeEcriture { -1 };
struct sigaction anciensGestes[2];
constexpr int kSignaux[2] { SIGINT, SIGTERM };

void surSignal (int)
{
    const int sauve = errno;
    const int fd = tubeEcriture.load();
    if (fd >= 0)
    {
        const char octet = 1;
        [[maybe_unused]] const auto ecrit = ::write (fd, &octet, 1);
    }
    errno = sauve;
}
} // namespace

SignauxArret::SignauxArret (std::function<void()> action)
    : surArret (std::move (action))
{
    if (::pipe2 (tube, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (tube[0], [this] (int fd)
    {
        // Several signals in a row make one quit request.
        char vidange[64];
        while (::read (fd, vidange, sizeof (vidange)) > 0) {}

        if (surArret)
            surArret();
    });

    tubeEcriture.store (tube[1]);

    struct sigaction geste {};
    geste.sa_handler = surSignal;
    sigemptyset (&geste.sa_mask);
    geste.sa_flags = SA_RESTART;

    for (int i = 0; i < 2; ++i)
        ::sigaction (kSignaux[i], &geste, &anciensGestes[i]);

    installe = true;
}

SignauxArret::~SignauxArret()
{
    if (! installe)
        return;

    for (int i = 0; i < 2; ++i)
        ::sigaction (kSignaux[i], &anciensGestes[i], nullptr);

    tubeEcriture.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (tube[0]);
    ::close (tube[0]);
    ::close (tube[1]);
}
#else
SignauxArret::SignauxArret (std::function<void()> action) : surArret (std::move (action)) {}
SignauxArret::~SignauxArret() = default;
#endif
} // namespace zanto
