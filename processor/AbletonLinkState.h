#pragma once

#include <atomic>
#include <memory>

namespace ableton
{
class Link;
}

namespace zanto
{

/** Where the Link session's timeline stands: its tempo and its beat (at a
    quantum of 4) at the end of the coming audio block. */
struct LinkPosition
{
    bool valid = false;
    double tempo = 120.0;   // BPM
    double beat = 0.0;
};

/** The processor's Ableton Link session: created at 120 BPM and disabled,
    so it sends nothing on the network until the standalone's user switches
    sync on (the library's own threads run from construction).

    Threads: the message thread constructs, destroys, enables it, asks for
    the peer count and sets the tempo; the audio thread calls capture, which
    reads only the library's real-time-safe audio session state.
    setAudioParams runs while no audio block runs (prepareToPlay). */
class AbletonLinkState
{
public:
    AbletonLinkState();
    ~AbletonLinkState();

    /** Keeps each value only when it is above 0. */
    void setAudioParams (double sampleRate, int blockSize);

    /** Joins or leaves the session; nothing when already so. */
    void setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled; }

    /** Whether the library's session is on the network: as isEnabled, but
        false while the network is not allowed. */
    bool isOnNetwork() const;

    int numPeers() const;

    /** Commits a new session tempo, at the session clock's present time. */
    void setTempo (double bpm);

    /** Audio thread: the session's tempo and beat one block ahead. */
    LinkPosition capture() const noexcept;

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }

    /** Process-wide. While false, setEnabled keeps the user's choice but never
        joins the network. Link discovery multicasts on every network
        interface, so test programs switch this off before anything runs and
        on again only inside a private network namespace; the instrument
        itself never touches it. */
    static void setNetworkAllowed (bool allowed) noexcept;
    static bool isNetworkAllowed() noexcept;

    static constexpr double kQuantum = 4.0;      // beats to a bar
    static constexpr double kInitialTempo = 120.0;

private:
    std::unique_ptr<ableton::Link> link;
    bool enabled = false;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };

    AbletonLinkState (const AbletonLinkState&) = delete;
    AbletonLinkState& operator= (const AbletonLinkState&) = delete;
};

} // namespace zanto
