#pragma once

#include <cstdint>

namespace zanto
{

/** One LFO value: wave 0..10 ("TRI", "iTRI", "SAW", "iSAW", "SQR", "iSQR",
    "EXP", "iEXP", "RMP", "iRMP", "RND") at phase 0..1 (1 stays 1, anything
    else wraps); the odd waves are the negated even ones; RND returns random. */
float lfoWave (int wave, float phase, float random) noexcept;

/** One of a track's three LFOs. It runs at block rate: each block it reads
    its eight knobs (page, dest, trig, wave, mult, spd, intl, dpth) from the
    block's slot values, adds its output at the block's starting phase to
    its destination and moves the phase on by the block. The speed is tempo
    synced: spd 64 at 1X is one cycle per 8 beats, MULT multiplies by 1..2048.

    Audio thread only; no allocation. */
struct TrackLfo
{
    enum TrigMode : int32_t
    {
        kFree = 0, // runs on, notes change nothing
        kTrig = 1, // a note restarts the phase
        kHold = 2, // a note samples the wave; the output holds that value
        kOne = 3,  // a note starts one sweep of the whole cycle, then it stops
        kHalf = 4  // the same for half a cycle
    };

    double sampleRate = 48000.0;
    float phase = 0.0f;       // 0..1
    float gatePhase = 0.0f;   // 0..1, the INTL chopper
    float phaseStep = 0.0f;   // per sample
    float depth = 0.0f;       // 0..127
    float interleave = 0.0f;  // 0..127
    float heldValue = 0.0f;
    float randomValue = 0.0f; // [-1, 1)
    int32_t wave = 0;         // 0..10
    int32_t trigMode = kFree;
    int32_t lastEighth = -1;
    bool running = true;      // a ONE or HALF sweep has not reached its end
    bool triggered = false;   // a note has triggered the LFO since reset
    uint32_t rngState = kRandomSeed;

    static constexpr uint32_t kRandomSeed = 0x9e3779b9u;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** A note that restarts the LFOs, by trigger mode. */
    void noteTrigger() noexcept;

    /** One block of n samples. slotValues holds the track's 56 slot values;
        page is this LFO's page (4..6). Adds the modulation into slotValues
        (clamped to the slot's range) or, for a PTCH destination, into
        pitchOffset (semitones). */
    void update (float* slotValues, int page, int n, float tempo, float& pitchOffset) noexcept;

private:
    void restart() noexcept;
    void nextRandom() noexcept;
};

} // namespace zanto
