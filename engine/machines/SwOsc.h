#pragma once

#include <cmath>

namespace zanto
{

/** One free-running oscillator of the SW machines (and of the vocal machines
    that reuse the band-limited saw).

    Increment and amplitude never jump: setTargets() turns the block's targets
    into per-sample steps from wherever the previous block ended, so every
    pitch and knob change glides linearly across one block.

    A plain struct of five floats, used only from the audio thread. */
struct SwOsc
{
    float phase = 0.0f;         // 0 <= phase < 1
    float increment = 0.0f;     // phase advance per sample (frequency / sample rate)
    float amplitude = 0.0f;
    float incrementStep = 0.0f; // per-sample changes towards this block's targets
    float amplitudeStep = 0.0f;

    /** Block set-up for n >= 1 samples. At or above half the sample rate (or at
        0 Hz) the oscillator fades out over the block instead of aliasing; the
        negated test also sends a NaN frequency to silence. */
    void setTargets (float frequencyHz, float targetAmplitude, float sampleRate, int numSamples) noexcept
    {
        float targetIncrement = frequencyHz / sampleRate;

        if (! (targetIncrement > 0.0f && targetIncrement < 0.5f))
        {
            targetIncrement = 0.0f;
            targetAmplitude = 0.0f;
        }

        const float n = static_cast<float> (numSamples);
        incrementStep = (targetIncrement - increment) / n;
        amplitudeStep = (targetAmplitude - amplitude) / n;
    }

    /** Moves the ramps on by one sample, before they are used. True when the
        oscillator is audible at this sample. */
    bool stepRamps() noexcept
    {
        increment += incrementStep;
        amplitude += amplitudeStep;
        return amplitude > 1.0e-6f && increment > 0.0f;
    }

    void advancePhase() noexcept
    {
        phase += increment;

        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    void clear() noexcept { *this = SwOsc(); }
};

/** Polynomial band-limited step correction around a discontinuity at phase 0,
    for phase p in 0..1 and increment dt. Both edge tests are strict. */
inline float polyBlep (float p, float dt) noexcept
{
    if (p < dt)
    {
        const float t = p / dt;
        return 2.0f * t - t * t - 1.0f;
    }

    if (p > 1.0f - dt)
    {
        const float t = (p - 1.0f) / dt;
        return t * t + 2.0f * t + 1.0f;
    }

    return 0.0f;
}

/** Fractional part of a phase sum that lies in 0..2. */
inline float wrapPhase (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}

/** Rising saw, -1..1, with its reset corrected. */
inline float sawWave (float p, float dt) noexcept
{
    return (2.0f * p - 1.0f) - polyBlep (p, dt);
}

/** Square, +1 for the first half of the cycle. */
inline float squareWave (float p, float dt) noexcept
{
    const float s = p < 0.5f ? 1.0f : -1.0f;
    return s + polyBlep (p, dt) - polyBlep (wrapPhase (p + 0.5f), dt);
}

/** Pulse, +1 for the fraction duty (0..1) of the cycle. */
inline float pulseWave (float p, float dt, float duty) noexcept
{
    const float s = p < duty ? 1.0f : -1.0f;
    return s + polyBlep (p, dt) - polyBlep (wrapPhase (p + 1.0f - duty), dt);
}

inline float sineWave (float p) noexcept
{
    return std::sin (2.0f * static_cast<float> (M_PI) * p);
}

/** A knob value 0..127 read as 0..1. */
inline float unitKnob (float value) noexcept
{
    const float v = value > 0.0f ? (value < 127.0f ? value : 127.0f) : 0.0f;
    return v / 127.0f;
}

/** A bipolar knob: -1 at 0, 0 at 64, 63/64 at 127. */
inline float bipolarKnob (float value) noexcept
{
    const float v = value > 0.0f ? (value < 127.0f ? value : 127.0f) : 0.0f;
    const float b = (v - 64.0f) / 64.0f;
    return b < 1.0f ? b : 1.0f;
}

/** The note frequency detuned by TUNE (knob 7): up to a semitone each way. */
inline float tunedFrequency (float frequencyHz, float tuneKnob) noexcept
{
    return frequencyHz * std::pow (2.0f, bipolarKnob (tuneKnob) * 100.0f / 1200.0f);
}

/** Interval of a choir voice from its PCH knob (SW-CHOIR, DP-CHOIR): 0
    silences the voice, 1..49 shift by -24..+24 semitones (25 is the root),
    50 and up pick a chord interval, every value from 53 a fifth. */
inline float choirVoiceRatio (float knob) noexcept
{
    static constexpr float chordRatios[4] = { 1.2f, 1.25f, 1.3333334f, 1.5f }; // minor, major third, fourth, fifth

    if (! (knob > 0.0f))
        return 0.0f;

    const int k = static_cast<int> ((knob < 127.0f ? knob : 127.0f) + 0.5f);

    if (k <= 0)
        return 0.0f;

    if (k < 50)
        return std::pow (2.0f, static_cast<float> (k - 25) / 12.0f);

    return chordRatios[k - 50 < 3 ? k - 50 : 3];
}

} // namespace zanto
