#pragma once

#include "AmpEnvelope.h"
#include "PeakEq.h"
#include "RateReducer.h"
#include "StagePlan.h"
#include "TrackDelay.h"
#include "TrackFilter.h"
#include "TrackLfo.h"
#include "TrackParamTable.h"
#include "TrackSlotValues.h"
#include "machines/Machine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zanto
{

struct Pas;

/** The voice of one track: it owns the track's current Machine and everything
    that shapes its output (amplitude envelope, filter with its envelope, EQ,
    rate reducer, delay, three LFOs, velocity and key modulation, step locks
    and slides, pan and level).

    Threads:
    - Message thread: setMachine (only while no block can run), canPostMachine,
      postMachine, postPatternMachine, freeRetiredMachine; it may read
      machineIndex, noteCounter and currentNote at any time.
    - Audio thread: everything else. prepare() allocates and runs only while no
      block renders; nothing else allocates, locks or deletes a machine.

    Machine hand-over: the message thread builds and prepares a machine and
    posts it into an empty slot; the audio thread swaps it in at a block start
    and parks the old one in retiredMachine, which the message thread deletes.
    Every store to the slots and indexes is a sequentially consistent exchange:
    a post writes the index before the pointer, so the audio thread that finds
    the pointer also finds its index; a take moves the pointer out first and
    publishes machineIndex last.

    The fields are public: the mixer sets externalLeft/Right and syncFrequency
    before each render and reads pitch and hasPlayed; the processor writes
    tempo each block and copies params in at construction. */
class TrackChain
{
public:
    TrackChain();
    ~TrackChain();

    TrackChain (const TrackChain&) = delete;
    TrackChain& operator= (const TrackChain&) = delete;

    //==============================================================================
    // Message thread.

    /** Replaces the machine directly (deleting the old one) and prepares the
        new one when the chain is prepared. Only while no block can run. */
    void setMachine (std::unique_ptr<Machine> newMachine, int registryIndex);

    /** True when no machine waits in any slot: a post may go ahead. */
    bool canPostMachine() const noexcept;

    /** Hands a prepared machine to the audio thread, which installs it at the
        next block. Call only after canPostMachine() returned true. */
    void postMachine (std::unique_ptr<Machine> newMachine, int registryIndex);

    /** The same for a pattern's machine override, installed at the next
        pattern change (takePatternMachine). */
    void postPatternMachine (std::unique_ptr<Machine> newMachine, int registryIndex);

    /** Deletes the machine the audio thread replaced, if any. */
    void freeRetiredMachine();

    /** The table of track 0..5 from the host parameter tree. */
    static TrackParamTable bindParameters (const juce::AudioProcessorValueTreeState& tree, int track);

    /** The table over stand-alone values (a chain without a host). */
    static TrackParamTable bindValues (TrackParamValues& values) noexcept;

    //==============================================================================
    // Audio thread.

    /** At every block start: installs a posted machine. */
    void takePendingMachine() noexcept;

    /** At a pattern change: installs a posted pattern machine, unless the
        machine retired by the previous swap has not been freed yet. */
    void takePatternMachine() noexcept;

    /** Audio set-up (allocates; never while a block renders). */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Clears the voice state; the delay line keeps its contents. */
    void reset() noexcept;

    /** reset(), then clears the delay line; the pan gains restart at centre. */
    void resetVoice() noexcept;

    /** Transport restart: reset(), a delay clear (cheap when it is known
        silent), and the machine gets its knob values again. */
    void restart() noexcept;

    /** retrigger starts the envelope and the machine's note; without it
        (a tie or slide) only the pitch moves. */
    void noteOn (int note, float noteVelocity, bool retrigger, bool restartFilterEnvelope, bool restartLfos) noexcept;

    /** Ignored for any note but currentNote. With allowHold and a non-zero
        HOLD, a note-off during attack or hold waits for the hold to end. */
    void noteOff (int note, bool allowHold) noexcept;

    /** Releases a note-off that waits for its hold (transport stop, pattern
        switch). */
    void releaseDeferredNote() noexcept;

    /** Replaces the lock set with the step's locks (slots in a running slide
        keep theirs); null clears. */
    void applyStepLocks (const Pas* step) noexcept;

    void clearLocks() noexcept;

    /** Slides slot 0..55 from its present lock value to x (0..1) over the
        given number of samples. */
    void rampParam (int slot, float normalisedValue, double samples) noexcept;

    /** Adds n samples of the track into left and right (never clears them).
        Blocks longer than the prepared size are rendered in parts. */
    void render (float* left, float* right, int n) noexcept;

    /** The mixer's render of one block of at most the prepared size: as
        render(), except that the stages of a sounding voice are left out.
        Then it returns true with the block in plan; TrackLanes runs the
        stages, panStages() and TrackLanes again end the block. */
    bool renderLeavingStages (float* left, float* right, int n) noexcept;

    /** Once plan.held holds the filter stages of the block that
        renderLeavingStages() left: pan and kit effect into plan.inLeft and
        plan.inRight, for the delay (TrackLanes again). */
    void panStages (int n) noexcept;

    /** The value slot s plays while locked, given its live knob value: the
        lock value, or for a relative lock the lock value moved by how far the
        knob has moved since the lock was recorded, in the slot's range. */
    float lockedSlotValue (int slot, float liveValue) const noexcept;

    static float pitchToHz (float pitch) noexcept;

    /** (clamp (v, 0, 127) * 0.01)^2: volume and level, 100 is unity. */
    static float knobGain (float v) noexcept;

    //==============================================================================
    static constexpr int kNumSlots = TrackParamTable::kNumSlots;
    static constexpr int kNumLfos = 3;

    std::atomic<int32_t> noteCounter { 0 };     // +1 per retriggered note; the editor polls it
    std::unique_ptr<Machine> machine;           // null only before the first setMachine
    std::atomic<Machine*> pendingMachine { nullptr };
    std::atomic<Machine*> patternMachine { nullptr };
    std::atomic<int32_t> patternMachineIndex { 0 };
    std::atomic<Machine*> retiredMachine { nullptr }; // the message thread deletes it
    std::atomic<int32_t> machineIndex { 0 };    // registry index of machine; any thread
    std::atomic<int32_t> pendingMachineIndex { 0 };

    AmpEnvelope ampEnv;
    TrackFilter filterLeft;
    PeakEq eqLeft;
    RateReducer reducerLeft;
    TrackDelay delay;
    TrackParamTable params;
    std::array<std::vector<float>, 4> workBuffers; // sized by prepare
    StagePlan plan;                                 // a block left to the lanes
    PeakEq eqRight;
    TrackFilter filterRight;
    RateReducer reducerRight;

    const float* externalLeft = nullptr;        // this block's effect input, set by the mixer
    const float* externalRight = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volumeGain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelGain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> panLeftGain;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> panRightGain;

    double sampleRate = 48000.0;
    int32_t blockSize = 0;
    std::atomic<int32_t> currentNote { -1 };    // the note holding the voice, -1 none; the editor reads it
    bool hasPlayed = false;                     // a note started since the last reset
    float pitch = 60.0f;                        // MIDI note with fraction, the glide position
    float targetPitch = 60.0f;
    float glideStep = 0.0f;                     // semitones per sample, 0 when not gliding
    float syncFrequency = 0.0f;                 // Hz, the previous track's pitch; set by the mixer
    float velocity = 1.0f;
    float tempo = 120.0f;                       // BPM, written by the processor each block
    bool deferredRelease = false;
    TrackLfo lfos[kNumLfos];

    float lockValue[kNumSlots] {};
    bool lockActive[kNumSlots] {};
    float lockReference[kNumSlots] {};
    bool lockRelative[kNumSlots] {};
    float rampStep[kNumSlots] {};
    float rampTarget[kNumSlots] {};
    double rampRemaining[kNumSlots] {};

    float pitchOffset = 0.0f;                   // semitones of this block's pitch modulation
    float lastPitchOffset = 0.0f;
    float velocityMod = 0.0f;                   // 0..1, the note's velocity as a source
    float keyMod = 0.0f;                        // 0..1, the note's key as a source
    float assignPitch = 0.0f;                   // semitones from the velocity and key assignments

private:
    void installMachine (Machine* newMachine, int32_t registryIndex) noexcept;
    float rawParam (int named, float fallback) const noexcept;
    void rewindSilentDelay() noexcept;

    // Rendering, one block of at most blockSize samples.
    void renderBlock (float* left, float* right, int n) noexcept;
    /** Everything before the stages; renders an idle block whole, and a
        stereo or effect block unless leaveTwoChannels: returns false for
        a block it rendered. */
    bool startBlock (float* left, float* right, int n, bool leaveTwoChannels) noexcept;
    void planStages (int n) noexcept;
    /** A kit effect's output on through the delay and level into left and right. */
    void renderKitTail (const float* kitLeft, const float* kitRight, float* left, float* right, int n) noexcept;
    void buildSlotValues (float* v, int n) noexcept;
    void setUpStages (const float* v) noexcept;
    void movePitch (int n) noexcept;
    void renderIdle (float* left, float* right, int n) noexcept;
    void renderMono (float* left, float* right, int n) noexcept;
    void renderTwoChannels (const float* inLeft, const float* inRight, float panFactor,
                            float* left, float* right, int n) noexcept;
};

} // namespace zanto
