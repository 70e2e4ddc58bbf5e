#pragma once

#include <cmath>

namespace zanto
{

/** Sample-and-hold rate reduction: srr 0 passes every sample, srr 127 holds
    each one for sampleRate / 2800 samples (2.8 kHz), on an exponential scale
    between.

    The chain advances the phase first and works out the input only when a new
    sample is due:  if (r.advance()) r.hold (x);  out = r.heldValue;
    tick() does both for a ready input. Audio thread only; no allocation. */
struct RateReducer
{
    double sampleRate = 48000.0;
    float phase = 1.0f; // 1 after a reset, so the first tick takes a sample
    float heldValue = 0.0f;
    float phaseStep = 1.0f; // at most 1

    void prepare (double newSampleRate) noexcept;

    /** Once per block; srr 0..127. */
    void beginBlock (float srr) noexcept;

    void reset() noexcept
    {
        phase = 1.0f;
        heldValue = 0.0f;
    }

    /** Moves the phase on one sample; true when a new input is to be held. */
    bool advance() noexcept
    {
        phase += phaseStep;
        if (phase < 1.0f)
            return false;

        phase -= std::floor (phase);
        return true;
    }

    void hold (float x) noexcept { heldValue = x; }

    /** advance() for the next n samples, each answer in take. The phase
        does not depend on the sound, so it runs apart from the sample loop. */
    void planTakes (bool* take, int n) noexcept
    {
        if (takesEverySample())
        {
            advanceEverySample (n);
            for (int i = 0; i < n; ++i)
                take[i] = true;
            return;
        }

        // On a copy: a bool store may alias anything, the phase included.
        auto reducer = *this;
        for (int i = 0; i < n; ++i)
            take[i] = reducer.advance();
        *this = reducer;
    }

    /** True when every sample is taken for as long as the step stays: srr 0
        (a step of exactly 1) with the phase below 1. */
    bool takesEverySample() const noexcept { return phaseStep == 1.0f && phase >= 0.0f && phase < 1.0f; }

    /** advance() n times while takesEverySample(): the phase plus 1 wraps
        back by exactly 1, so only its rounding moves it, and that settles
        within a few samples. */
    void advanceEverySample (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float next = (phase + 1.0f) - 1.0f;
            if (next == phase)
                break;
            phase = next;
        }
    }

    float tick (float x) noexcept
    {
        if (advance())
            heldValue = x;
        return heldValue;
    }
};

} // namespace zanto
