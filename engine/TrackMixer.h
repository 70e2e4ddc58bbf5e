#pragma once

#include "TrackChain.h"
#include "TrackLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace juce
{
class AudioProcessorValueTreeState;
}

namespace zanto
{

/** Stand-alone storage for the mixer's own parameters, for a mixer that runs
    without a host (tests, benchmarks): "kit_lev" and the six "src" choices,
    at the host defaults (100 and "Prev"). Atomic, so any thread may set them
    while the mixer renders. */
struct TrackMixerValues
{
    TrackMixerValues() noexcept;

    std::atomic<float> kitLevel;
    std::array<std::atomic<float>, 6> sources; // 0 "Prev", 1..6 names track 1..6

    void setKitLevel (float v) noexcept { kitLevel.store (v, std::memory_order_relaxed); }
    void setSource (int track, float v) noexcept;
};

/** The six track chains and the mix of their outputs.

    Once per stretch of a block between two events, the mixer renders the six
    tracks in an order that lets an effect track process its source's output
    of the same block, hands each track its effect input and the previous
    track's pitch as sync, silences muted and un-soloed tracks, keeps a track
    that the next track's vocoder-style machine consumes out of the main mix,
    and applies the master level to the main output and to the per-track
    outputs alike.

    Threads:
    - Message thread: the bind functions (before audio runs); fxSourceTrack
      (reads atomics only); it may write trackMuted, muteMask and soloMask at
      any time and read songMuteMask.
    - Audio thread: prepare (while no block renders; it allocates), render*.
      Nothing else allocates, and rendering never locks.

    The fields are public, like the chain's: the processor binds the chains'
    parameters and drives their notes and hand-overs directly. */
class TrackMixer
{
public:
    static constexpr int kNumTracks = 6;
    using Value = const std::atomic<float>*;

    TrackMixer() noexcept;

    TrackMixer (const TrackMixer&) = delete;
    TrackMixer& operator= (const TrackMixer&) = delete;

    //==============================================================================
    /** Binds kitLevel to "kit_lev" and sourceParams to "t1_src" .. "t6_src";
        a parameter the tree lacks leaves its pointer null. */
    void bindParameters (const juce::AudioProcessorValueTreeState& tree);

    /** Binds kitLevel and sourceParams to stand-alone values. */
    void bindValues (TrackMixerValues& values) noexcept;

    //==============================================================================
    /** Audio set-up: sizes the scratch buffers, starts the master level at
        its present value and prepares the six chains. Allocates. */
    void prepare (double newSampleRate, int maxBlockSize);

    /** The track 0..5 whose output feeds track's effect input, or -1: "Prev"
        (or an unbound "src") names the track before, so track 0's "Prev" is
        none; a value naming the track itself or no track gives -1. */
    int fxSourceTrack (int track) const noexcept;

    /** Adds n samples of the six tracks into left and right. */
    void renderMain (float* left, float* right, int n) noexcept;

    /** Adds n samples of the six tracks into left and right, except that a
        track t whose trackLeft[t] and trackRight[t] are both non-null goes
        there instead, at trackLeft[t][offset + i]: left and right point at
        the stretch, the per-track pointers at the start of the host buffers.
        trackLeft and trackRight may be null (no per-track outputs). A stretch
        of n <= 0 or longer than the prepared block size renders nothing. */
    void renderTracks (float* left, float* right, int n,
                       float* const* trackLeft, float* const* trackRight, int offset) noexcept;

    /** Renders track 0..5 into its buffers with the effect input of track
        source (-1: none), then silences it when muted or not soloed. */
    void renderTrack (int track, int source, int n) noexcept;

    /** (clamp (v, 0, 127) * 0.01)^2, 1 when kitLevel is unbound. */
    float masterTarget() const noexcept;

    float* trackLeftBuffer (int track) noexcept  { return trackBuffers[(size_t) (2 * track)].data(); }
    float* trackRightBuffer (int track) noexcept { return trackBuffers[(size_t) (2 * track + 1)].data(); }

    //==============================================================================
    std::array<TrackChain, kNumTracks> chains;                // track t is chain t
    std::array<std::atomic<uint8_t>, kNumTracks> trackMuted;  // the pattern's track mutes
    std::atomic<uint8_t> muteMask { 0 };    // bit t mutes track t: the song's mutes, stored each block
    std::atomic<uint8_t> soloMask { 0 };    // bit t solos track t, 0 no solo; the editor toggles bits

    /** The name the panel editor reads the song's mutes by: the same byte
        as muteMask, so the callback's one store serves both. */
    std::atomic<uint8_t>& songMuteMask { muteMask };

    std::vector<float> mixLeft, mixRight;                     // the main-bus sums of one call
    std::array<std::vector<float>, 2 * kNumTracks> trackBuffers; // track 0 left, track 0 right, track 1 left, ...
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain;
    Value kitLevel = nullptr;                                  // raw "kit_lev", 0..127
    std::array<Value, kNumTracks> sourceParams {};             // raw "t<n>_src", 0..6
    double sampleRate = 48000.0;
    int32_t blockSize = 0;

private:
    bool usesSimpleOrder() const noexcept;
    bool isSilenced (int track) const noexcept;
    void renderSimpleOrder (const bool* toMix, int n) noexcept;
    void renderDependencyOrder (const bool* toMix, int n) noexcept;
    void addToMix (int track, int n) noexcept;
    /** renderTrack, except that with mayWait a track's stages may wait in
        pending for flushLanes(), which runs all waiting tracks side by side. */
    void startTrack (int track, int source, int n, bool mayWait) noexcept;
    void flushLanes (int n) noexcept;
    void endTrack (int track, int n) noexcept;
    /** True when track's machine reads another track's output (the one
        before it), so that track must be finished first. */
    bool readsOtherTracks (int track) const noexcept;
    void applyMasterLevel (float* left, float* right, int n,
                           float* const* trackLeft, float* const* trackRight, const bool* ownOutput, int offset) noexcept;

    std::array<bool, kNumTracks> silencedThisCall {}; // buffers cleared by a mute: nothing to add
    TrackLanes lanes;
    std::array<int, kNumTracks> pending {};           // tracks whose stages wait for the lanes
    int numPending = 0;
};

} // namespace zanto
