#pragma once

#include <juce_core/juce_core.h>

#include "support/ScopedHome.h"

#include <functional>

namespace zanto::test
{

/** Every link test has a Link folder of its own. */
using ScopedLinkHome = ScopedHome;

/** Polls until the condition holds or timeoutMs has passed. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** A bare UDP socket on 127.0.0.1: sends raw datagrams and stands in for a
    peer that only listens. */
struct RawPeer
{
    RawPeer();

    void send (int toPort, const void* bytes, int size);
    void send (int toPort, const juce::String& text);

    /** The next datagram within timeoutMs, empty when none came. */
    juce::String receive (int timeoutMs);

    juce::DatagramSocket socket;
    int port = 0;
};

/** The process id of a process that has ended and been reaped. */
int deadProcessId();

} // namespace zanto::test
