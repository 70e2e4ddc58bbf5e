#pragma once

#include <cmath>
#include <cstdint>

namespace zanto
{

/** The 32 single-cycle waves that DP-TABLE, DP-MORPH and DP-CHOIR play.

    512 values a wave, 12-bit values (-2047..2047) in 16-bit words; value j
    of wave w sits at kWaveLength * w + j. Waves 0..3 are a sine starting at 0
    and rising, a triangle starting at its positive peak, a rising saw from
    -2047 and a square (+2047 first half); 4..31 are our own generated shapes
    (pulses, additive spectra, a noise-like cycle, formant-like shapes),
    computed from formulas and fixed seeds, so every build plays the same
    sounds. */
struct DpWaveTable
{
    static constexpr int kNumWaves = 32;
    static constexpr int kWaveLength = 512;

    std::int16_t values[kNumWaves * kWaveLength];

    /** Start of wave w, reduced to 0..31 (modulo, positive for negative w). */
    const std::int16_t* wave (int w) const noexcept
    {
        return values + kWaveLength * (w & (kNumWaves - 1));
    }
};

/** The process-wide table, built on the first call (thread-safe, static
    storage, no heap). Every DP machine makes that call in its constructor,
    on the message thread, so the audio thread only ever reads a built table. */
const DpWaveTable& waveTable();

/** Table value to -1..1: 1/2047 in single precision. */
constexpr float kWaveScale = 0.0004885198f;

/** Linear interpolation in one wave at phase 0..1 (any other phase wraps);
    the result stays in -2047..2047.

    The index is the floor of phase * 512 modulo 512, so a negative phase
    reads the neighbours it lies between. A phase that is not a moderate
    finite number (NaN, infinity, a runaway sum) would make the conversion
    to int undefined and the index arbitrary, so it reads as the cycle start. */
inline float readWave (const std::int16_t* wave, float phase) noexcept
{
    float p = phase * static_cast<float> (DpWaveTable::kWaveLength);

    if (! (p > -8388608.0f && p < 8388608.0f)) // 2^23: beyond it no fraction is left anyway
        p = 0.0f;

    int i = static_cast<int> (p);
    if (p < static_cast<float> (i))
        --i;

    const float fraction = p - static_cast<float> (i);
    const int j = i & (DpWaveTable::kWaveLength - 1);
    const float a = wave[j];
    const float b = wave[(j + 1) & (DpWaveTable::kWaveLength - 1)];
    return a + fraction * (b - a);
}

/** readWave in wave w of the shared table (w reduced to 0..31). */
inline float readWave (int w, float phase) noexcept
{
    return readWave (waveTable().wave (w), phase);
}

/** The wave a WAVE-style knob (0..127) picks: floor(x / 127 * 31 + 0.5). */
inline int waveChoice (float knob) noexcept
{
    const float x = knob > 0.0f ? (knob < 127.0f ? knob : 127.0f) : 0.0f;
    return static_cast<int> (x / 127.0f * 31.0f + 0.5f); // non-negative, so truncation is the floor
}

/** Phase advance that keeps only the fraction, for increments of any size. */
inline float advanceWrapped (float phase, float increment) noexcept
{
    phase += increment;

    if (phase >= 1.0f || phase < 0.0f)
        phase -= std::floor (phase);

    return phase;
}

} // namespace zanto
