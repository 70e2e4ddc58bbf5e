/*
 * Builds the shared vowel wave tables by additive synthesis. For each vowel the constructor turns
 * the spectral peaks or formants into a list of harmonic amplitudes, then sums sines read from one
 * common cycle into six tables with fewer harmonics at each step up. The first call of instance()
 * runs this work, and later calls return the same finished tables.
 */
#include "VoRomTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zanto
{

namespace
{
constexpr int kLength = VoRomTables::kTableLength;
constexpr int kOctaves = VoRomTables::kNumOctaves;
constexpr int kFamilyAHarmonics = 40;
constexpr int kFamilyBHarmonics = 63;

using Harmonics = std::array<double, kFamilyBHarmonics + 1>; // index 1..63

/** sin (2 pi m / 2048) for m = 0..2047: the sample j of harmonic k is entry
    (j * k) mod 2048, the same angle without the rounding of a large argument. */
struct SineCycle
{
    std::array<double, kLength> values;

    SineCycle()
    {
        for (int m = 0; m < kLength; ++m)
            values[(size_t) m] = std::sin (2.0 * M_PI * m / kLength);
    }
};

Harmonics familyAHarmonics (int vowel)
{
    Harmonics a {};

    // Harmonic h lies at 200 h Hz, so the 40th is at 8000 Hz; entries 0 and 41..63 stay zero.
    for (int h = 1; h <= kFamilyAHarmonics; ++h)
        a[(size_t) h] = voVowelWeight (vowel, 200.0 * h) / std::pow ((double) h, 0.7);

    return a;
}

Harmonics familyBHarmonics (int vowel)
{
    Harmonics a {};

    for (int h = 1; h <= kFamilyBHarmonics; ++h)
    {
        double sum = 0.0;

        for (const auto& f : kVoVowelFormants[vowel])
        {
            // The distance from the formant's centre in bandwidths: at 1 the formant gives 1 /
            // sqrt (2), about 0.71 of its peak. A level of -12 dB is a factor of about 0.25.
            const double x = (220.0 * h - f.frequencyHz) / f.bandwidthHz;
            sum += std::pow (10.0, f.levelDb / 20.0) / std::sqrt (x * x + 1.0);
        }

        a[(size_t) h] = sum / std::pow ((double) h, 0.3);
    }

    return a;
}

/** One vowel's six octave tables, each holding the harmonics that stay
    below about 19 kHz at the top of its range, scaled together so that
    octave table 0 peaks at 1. */
void buildVowel (float (&tables)[kOctaves][kLength], const Harmonics& a, int maxHarmonics, const SineCycle& sine)
{
    std::array<double, kLength> cycle;
    double scale = 1.0;

    for (int octave = 0; octave < kOctaves; ++octave)
    {
        // 63, 31, 15, 7, 3 and 1 harmonics for octaves 0..5; family A's limit of 40 lowers only
        // the first.
        const int count = std::min ((int) (19000.0 / (300.0 * std::pow (2.0, octave))), maxHarmonics);

        for (int j = 0; j < kLength; ++j)
        {
            double sum = 0.0;

            for (int k = 1; k <= count; ++k)
                sum += sine.values[(size_t) ((j * k) & (kLength - 1))] * a[(size_t) k];

            cycle[(size_t) j] = sum;
        }

        // Octave 0 has to be built first, because the other five reuse its scale. A harmonic thus
        // keeps its level from table to table.
        if (octave == 0)
        {
            // This floor keeps the division below finite even for an all-zero cycle.
            double largest = 1.0e-9;

            for (double v : cycle)
                largest = std::max (largest, std::abs (v));

            scale = 1.0 / largest;
        }

        for (int j = 0; j < kLength; ++j)
            tables[octave][j] = static_cast<float> (cycle[(size_t) j] * scale);
    }
}
} // namespace

double voVowelWeight (int vowel, double hz) noexcept
{
    double sum = 0.0;

    for (const auto& p : kVoVowelPeaks[vowel])
    {
        const double x = (hz - p.frequencyHz) / (p.widthHz / 1.5);
        sum += p.amplitude / std::sqrt (x * x + 1.0);
    }

    return sum;
}

VoRomTables::VoRomTables()
{
    const SineCycle sine;

    for (int v = 0; v < kNumVoVowels; ++v)
    {
        buildVowel (familyA[v], familyAHarmonics (v), kFamilyAHarmonics, sine);
        buildVowel (familyB[v], familyBHarmonics (v), kFamilyBHarmonics, sine);

        // 2048 / 128 = 16. A cycle of 128 samples can hold 63 harmonics, so family A's 40 do not
        // fold.
        for (int n = 0; n < kLowResLength; ++n)
            familyALowRes[v][n] = familyA[v][0][16 * n];
    }
}

const VoRomTables& VoRomTables::instance()
{
    static const VoRomTables tables;
    return tables;
}

} // namespace zanto
