#pragma once

#include <cstdint>

namespace zanto
{

/** The track's amplitude envelope: attack, hold (in sixteenth steps of the
    tempo), decay and release. There is no sustain level: after the hold the
    voice decays to silence over DEC unless DEC is at 127, which holds it at
    full level until the release.

    Audio thread only: setUp() once per block, tick() per sample. No allocation. */
struct AmpEnvelope
{
    enum Stage : int32_t
    {
        kIdle = 0,
        kAttack = 1,
        kHold = 2,
        kDecay = 3,
        kRelease = 4
    };

    double sampleRate = 48000.0;
    int32_t stage = kIdle;
    float level = 0.0f;          // 0..1
    float attackStep = 1.0f;     // level added per sample
    float decayFactor = 0.0f;    // level multiplier per sample in decay
    float releaseFactor = 0.0f;  // level multiplier per sample in release
    int32_t holdSamples = 0;
    int32_t holdCounter = 0;
    bool decayInfinite = false;
    bool releaseInfinite = false;
    bool holdInfinite = false;
    bool releaseAfterHold = false; // a note-off waits for the hold to end

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
        stop();
    }

    /** Silences at once: idle, level 0. */
    void stop() noexcept
    {
        stage = kIdle;
        level = 0.0f;
        holdCounter = 0;
    }

    /** Raw knob values 0..127 of ATK, HOLD, DEC and REL; tempo in BPM. */
    void setUp (float atk, float hold, float dec, float rel, float tempo) noexcept;

    /** Attack or hold: the stages in which the note's gate is open. */
    bool isGateOpen() const noexcept { return stage == kAttack || stage == kHold; }

    /** HOLD is not at 0, so a note-off may wait for the hold to end. */
    bool holdsNote() const noexcept { return holdInfinite || holdSamples > 0; }

    float tick() noexcept
    {
        switch (stage)
        {
            case kAttack:
                level += attackStep;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    holdCounter = holdSamples;
                    stage = kHold;
                }
                return level;

            case kHold:
                if (! holdInfinite && --holdCounter < 1)
                    stage = releaseAfterHold ? kRelease : kDecay;
                return level;

            case kDecay:
                if (! decayInfinite)
                    fall (decayFactor);
                return level;

            case kRelease:
                if (! releaseInfinite)
                    fall (releaseFactor);
                return level;

            default:
                return 0.0f;
        }
    }

    /** tick() for the next n samples, each value in out. A held level (an
        endless hold, decay or release) fills the block at once. */
    void render (float* out, int n) noexcept
    {
        const bool holds = (stage == kHold && holdInfinite)
                        || (stage == kDecay && decayInfinite)
                        || (stage == kRelease && releaseInfinite);

        if (holds || stage == kIdle)
        {
            const float value = stage == kIdle ? 0.0f : level;
            for (int i = 0; i < n; ++i)
                out[i] = value;
            return;
        }

        // On a copy, so the level stays in a register: a store into out
        // could otherwise be the level itself.
        auto envelope = *this;
        for (int i = 0; i < n; ++i)
            out[i] = envelope.tick();
        *this = envelope;
    }

    static constexpr float kSilentLevel = 0.0001f; // -80 dB: the voice has ended

private:
    void fall (float factor) noexcept
    {
        level *= factor;
        if (level < kSilentLevel)
            stop();
    }
};

/** The HOLD choice 0..13 in sixteenth steps; -1 holds for ever. */
int holdChoiceSteps (int choice) noexcept;

} // namespace zanto
