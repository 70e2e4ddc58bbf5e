/*
 * Connects the audio engine to an Ableton Link session, which shares tempo and beat between peers.
 * The message thread enables the session and commits tempo changes, while the audio thread reads
 * the timeline through capture. The sample rate and block size pass between them as atomics and
 * decide how far ahead capture looks.
 */
#include "AbletonLinkState.h"

#include <ableton/Link.hpp>

#include <chrono>

namespace zanto
{
namespace
{
std::atomic<bool> networkAllowed { true };
} // namespace

void AbletonLinkState::setNetworkAllowed (bool allowed) noexcept { networkAllowed.store (allowed); }
bool AbletonLinkState::isNetworkAllowed() noexcept { return networkAllowed.load(); }

AbletonLinkState::AbletonLinkState()
    : link (std::make_unique<ableton::Link> (kInitialTempo))
{
}

// The session leaves the network (when enabled) and its threads end here.
AbletonLinkState::~AbletonLinkState() = default;

void AbletonLinkState::setAudioParams (double newSampleRate, int newBlockSize)
{
    if (newSampleRate > 0.0)
        sampleRate.store (newSampleRate);

    if (newBlockSize > 0)
        blockSize.store (newBlockSize);
}

void AbletonLinkState::setEnabled (bool on)
{
    if (on == enabled)
        return;

    enabled = on;

    // Leaving is always passed on, joining only when allowed. Allowing the network later does not
    // join by itself: the choice must go off and on again.
    if (! on || isNetworkAllowed())
        link->enable (on);
}

bool AbletonLinkState::isOnNetwork() const
{
    return link->isEnabled();
}

int AbletonLinkState::numPeers() const
{
    return (int) link->numPeers();
}

void AbletonLinkState::setTempo (double bpm)
{
    // This is a snapshot, so the session changes only at the commit.
    auto state = link->captureAppSessionState();
    state.setTempo (bpm, link->clock().micros());
    link->commitAppSessionState (state);
}

LinkPosition AbletonLinkState::capture() const noexcept
{
    const auto now = link->clock().micros();
    const auto state = link->captureAudioSessionState();

    // The end of the coming block: the moment its first sample is heard.
    const auto ahead = std::chrono::microseconds ((long long) ((double) blockSize.load() * 1.0e6 / sampleRate.load()));

    // 512 samples at 44100 Hz look 11609 microseconds ahead.
    return { true, state.tempo(), state.beatAtTime (now + ahead, kQuantum) };
}

} // namespace zanto
