#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace zanto::test
{

/** Amplitude of the sinusoid at hz in x[start .. start + size), by a single
    DFT bin. Exact (no leakage) when the window holds a whole number of
    cycles of every component, e.g. one second and integer frequencies. */
inline double toneAmplitude (const std::vector<float>& x, int start, int size, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * M_PI * hz / sampleRate;

    for (int i = 0; i < size; ++i)
    {
        const double v = x[(size_t) (start + i)];
        re += v * std::cos (w * i);
        im -= v * std::sin (w * i);
    }

    return 2.0 * std::sqrt (re * re + im * im) / size;
}

/** Reproducible white noise in -amplitude..amplitude (xorshift). */
inline std::vector<float> whiteNoise (int numSamples, float amplitude, std::uint32_t seed = 0x9E3779B9u)
{
    std::vector<float> x ((size_t) numSamples);

    for (auto& v : x)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = amplitude * ((float) (seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }

    return x;
}

inline std::vector<float> sineWave (int numSamples, double hz, float amplitude, double sampleRate)
{
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / sampleRate);

    return x;
}

} // namespace zanto::test
