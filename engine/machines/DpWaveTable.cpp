#include "DpWaveTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zanto
{
namespace
{
constexpr int kLength = DpWaveTable::kWaveLength;
constexpr double kTwoPi = 6.283185307179586;

using Cycle = std::array<double, kLength>;

/** x at value j: the position in the cycle, 0..1. */
double position (int j) { return static_cast<double> (j) / kLength; }

/** Fixed-seed xorshift, so the noise-like and random-spectrum waves are the
    same on every run and every machine. */
struct Xorshift
{
    std::uint32_t state;

    /** Uniform in 0..1. */
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double> (state) / 4294967296.0;
    }
};

/** Full-scale values written as they are: the four named shapes. */
void store (const Cycle& c, std::int16_t* out)
{
    for (int j = 0; j < kLength; ++j)
        out[j] = static_cast<std::int16_t> (std::lround (c[(size_t) j]));
}

/** Removes the mean (a wave with DC thumps under the amplitude envelope)
    and scales the peak to exactly 2047. */
void centreAndStore (Cycle c, std::int16_t* out)
{
    double mean = 0.0;
    for (double v : c)
        mean += v;
    mean /= kLength;

    double largest = 0.0;
    for (auto& v : c)
    {
        v -= mean;
        largest = std::max (largest, std::abs (v));
    }

    const double gain = largest > 0.0 ? 2047.0 / largest : 0.0;

    for (int j = 0; j < kLength; ++j)
    {
        const long v = std::lround (c[(size_t) j] * gain);
        out[j] = static_cast<std::int16_t> (v > 2047 ? 2047 : (v < -2047 ? -2047 : v));
    }
}

struct Partial
{
    int harmonic;
    double amplitude;
    double phase = 0.0; // in cycles
};

template <size_t N>
Cycle additive (const std::array<Partial, N>& partials)
{
    Cycle c {};
    for (int j = 0; j < kLength; ++j)
        for (const auto& p : partials)
            c[(size_t) j] += p.amplitude * std::sin (kTwoPi * (p.harmonic * position (j) + p.phase));
    return c;
}

/** Harmonics 1..count at amplitude 1 / n^power; odd harmonics only if asked.
    Spread phases (Schroeder's n(n - 1) / 2count cycles) keep a dense
    spectrum from piling up into one spike, which would leave the wave quiet
    once its peak is scaled to full scale. */
Cycle harmonicSeries (int count, double power, bool oddOnly, bool spreadPhases = false)
{
    Cycle c {};
    for (int n = 1; n <= count; ++n)
    {
        if (oddOnly && n % 2 == 0)
            continue;
        const double a = 1.0 / std::pow ((double) n, power);
        const double phase = spreadPhases ? n * (n - 1) / (2.0 * count) : 0.0;
        for (int j = 0; j < kLength; ++j)
            c[(size_t) j] += a * std::sin (kTwoPi * (n * position (j) + phase));
    }
    return c;
}

Cycle pulse (double duty)
{
    Cycle c {};
    for (int j = 0; j < kLength; ++j)
        c[(size_t) j] = position (j) < duty ? 1.0 : -1.0;
    return c;
}

Cycle shape (double (*f) (double))
{
    Cycle c {};
    for (int j = 0; j < kLength; ++j)
        c[(size_t) j] = f (position (j));
    return c;
}

/** A vowel-like spectrum: 48 harmonics under resonance peaks centred on
    harmonic numbers, with seeded phases so the cycle is not one spike. */
Cycle formant (double centre1, double centre2, double centre3, double width, std::uint32_t seed)
{
    Xorshift random { seed };
    Cycle c {};

    for (int n = 1; n <= 48; ++n)
    {
        const auto peak = [n, width] (double centre, double gain)
        {
            const double d = (n - centre) / width;
            return gain * std::exp (-0.5 * d * d);
        };

        const double a = 0.15 / n + peak (centre1, 1.0) + peak (centre2, 0.6) + peak (centre3, 0.3);
        const double phase = random.next();

        for (int j = 0; j < kLength; ++j)
            c[(size_t) j] += a * std::sin (kTwoPi * (n * position (j) + phase));
    }
    return c;
}

Cycle noiseCycle (std::uint32_t seed)
{
    Xorshift random { seed };
    Cycle raw {};
    for (auto& v : raw)
        v = 2.0 * random.next() - 1.0;

    // One gentle circular smoothing pass takes the edge off the top octave.
    Cycle c {};
    for (int j = 0; j < kLength; ++j)
        c[(size_t) j] = 0.25 * raw[(size_t) ((j + kLength - 1) % kLength)] + 0.5 * raw[(size_t) j]
                      + 0.25 * raw[(size_t) ((j + 1) % kLength)];
    return c;
}

Cycle randomSpectrum (std::uint32_t seed)
{
    Xorshift random { seed };
    Cycle c {};
    for (int n = 1; n <= 24; ++n)
    {
        const double r = random.next();
        const double a = (n == 1 ? 1.0 : r * r) / std::pow ((double) n, 0.7);
        const double phase = random.next();
        for (int j = 0; j < kLength; ++j)
            c[(size_t) j] += a * std::sin (kTwoPi * (n * position (j) + phase));
    }
    return c;
}

void buildWave (int w, std::int16_t* out)
{
    switch (w)
    {
        // The four named shapes, full scale.
        case 0: { Cycle c {}; for (int j = 0; j < kLength; ++j) c[(size_t) j] = 2047.0 * std::sin (kTwoPi * position (j)); store (c, out); return; }
        case 1: { Cycle c {}; for (int j = 0; j < kLength; ++j) c[(size_t) j] = 2047.0 * (std::abs (4.0 * position (j) - 2.0) - 1.0); store (c, out); return; }
        case 2: { Cycle c {}; for (int j = 0; j < kLength; ++j) c[(size_t) j] = -2047.0 + 4094.0 * j / (kLength - 1); store (c, out); return; }
        case 3: { Cycle c {}; for (int j = 0; j < kLength; ++j) c[(size_t) j] = j < kLength / 2 ? 2047.0 : -2047.0; store (c, out); return; }

        // Pulses, centred so that the narrow ones do not ride on DC.
        case 4: centreAndStore (pulse (0.25), out); return;
        case 5: centreAndStore (pulse (0.125), out); return;
        case 6: centreAndStore (pulse (0.0625), out); return;
        case 7: centreAndStore (pulse (0.375), out); return;

        // Additive spectra.
        case 8:  centreAndStore (additive (std::array<Partial, 2> { { { 1, 1.0 }, { 2, 0.5 } } }), out); return; // sine and octave
        case 9:  centreAndStore (additive (std::array<Partial, 4> { { { 1, 1.0 }, { 3, 0.6 }, { 5, 0.4 }, { 7, 0.25 } } }), out); return; // hollow, reedy
        case 10: centreAndStore (harmonicSeries (16, 1.0, false), out); return; // soft saw
        case 11: centreAndStore (harmonicSeries (15, 1.0, true), out); return;  // soft square
        case 12: centreAndStore (additive (std::array<Partial, 6> { { { 1, 1.0 }, { 2, 0.8 }, { 3, 0.6 }, { 4, 0.5 }, { 6, 0.4 }, { 8, 0.3 } } }), out); return; // drawbar organ
        case 13: centreAndStore (additive (std::array<Partial, 4> { { { 1, 1.0 }, { 3, 0.5 }, { 6, 0.6 }, { 8, 0.3 } } }), out); return; // glassy
        case 14: centreAndStore (harmonicSeries (24, 0.5, false, true), out); return; // bright buzz
        case 15: centreAndStore (additive (std::array<Partial, 4> { { { 1, 1.0 }, { 2, 1.0 }, { 4, 0.7 }, { 8, 0.5 } } }), out); return; // octave stack

        // Rectified sines.
        case 16: centreAndStore (shape ([] (double x) { return std::max (0.0, std::sin (kTwoPi * x)); }), out); return;
        case 17: centreAndStore (shape ([] (double x) { return std::abs (std::sin (0.5 * kTwoPi * x)); }), out); return;

        case 18: centreAndStore (noiseCycle (0x5eed0012u), out); return;

        // Formant-like shapes; the peaks sit on harmonic numbers, roughly vowels of a low voice.
        case 19: centreAndStore (formant (7.0, 11.0, 25.0, 1.5, 0x0f0a0019u), out); return;  // "a"
        case 20: centreAndStore (formant (4.0, 18.0, 26.0, 1.5, 0x0f0e0020u), out); return;  // "e"
        case 21: centreAndStore (formant (2.5, 23.0, 30.0, 1.2, 0x0f010021u), out); return;  // "i"
        case 22: centreAndStore (formant (4.5, 8.0, 24.0, 1.5, 0x0f0f0022u), out); return;   // "o"
        case 23: centreAndStore (formant (3.0, 7.0, 22.0, 1.2, 0x0f050023u), out); return;   // "u"
        case 24: centreAndStore (formant (2.0, 10.0, 14.0, 3.0, 0x0f0d0024u), out); return;  // nasal

        // Decaying sines restarted each cycle: the sound of a synced oscillator.
        case 25: centreAndStore (shape ([] (double x) { return std::sin (kTwoPi * 2.5 * x) * (1.0 - x); }), out); return;
        case 26: centreAndStore (shape ([] (double x) { return std::sin (kTwoPi * 4.5 * x) * (1.0 - x) * (1.0 - x); }), out); return;

        case 27: centreAndStore (shape ([] (double x) { return std::floor (x * 8.0) / 7.0; }), out); return; // eight-step staircase

        // Phase-modulated sines.
        case 28: centreAndStore (shape ([] (double x) { return std::sin (kTwoPi * x + 2.5 * std::sin (kTwoPi * x)); }), out); return;
        case 29: centreAndStore (shape ([] (double x) { return std::sin (kTwoPi * x + 1.5 * std::sin (2.0 * kTwoPi * x)); }), out); return;

        case 30: centreAndStore (randomSpectrum (0x5eed0030u), out); return;

        // A soft odd-harmonic shape, so that scanning from it into wave 0 stays smooth.
        case 31: centreAndStore (additive (std::array<Partial, 3> { { { 1, 1.0 }, { 3, 0.3 }, { 5, 0.1 } } }), out); return;

        default: return;
    }
}

DpWaveTable buildTable()
{
    DpWaveTable table {};
    for (int w = 0; w < DpWaveTable::kNumWaves; ++w)
        buildWave (w, table.values + kLength * w);
    return table;
}
} // namespace

const DpWaveTable& waveTable()
{
    static const DpWaveTable table = buildTable();
    return table;
}

} // namespace zanto
