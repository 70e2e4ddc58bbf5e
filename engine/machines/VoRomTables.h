#pragma once

namespace zanto
{

/** The vowels of the VO machines: five vowels (0..4, roughly u, o, a, e, i),
    each described twice, by three spectral peaks for the VO-ROM wave tables
    and formant bank, and by five formants for the second wave family and the
    formant-wave (FORM) synthesis. */
struct VoVowelPeak
{
    float frequencyHz, widthHz, amplitude;
};

struct VoVowelFormant
{
    float frequencyHz, bandwidthHz, levelDb;
};

constexpr int kNumVoVowels = 5;

constexpr VoVowelPeak kVoVowelPeaks[kNumVoVowels][3] = {
    { { 300.0f,  80.0f, 1.0f }, {  870.0f, 100.0f, 0.35f }, { 2240.0f, 150.0f, 0.1f  } },
    { { 500.0f,  90.0f, 1.0f }, {  900.0f, 100.0f, 0.5f  }, { 2400.0f, 150.0f, 0.15f } },
    { { 730.0f, 100.0f, 1.0f }, { 1090.0f, 110.0f, 0.6f  }, { 2440.0f, 160.0f, 0.25f } },
    { { 530.0f,  90.0f, 1.0f }, { 1840.0f, 130.0f, 0.45f }, { 2480.0f, 160.0f, 0.25f } },
    { { 270.0f,  70.0f, 1.0f }, { 2290.0f, 140.0f, 0.5f  }, { 3010.0f, 180.0f, 0.3f  } },
};

constexpr VoVowelFormant kVoVowelFormants[kNumVoVowels][5] = {
    { { 300.0f, 50.0f, 0.0f }, {  870.0f, 60.0f, -12.0f }, { 2240.0f, 90.0f, -28.0f }, { 3300.0f, 120.0f, -34.0f }, { 3900.0f, 140.0f, -40.0f } },
    { { 500.0f, 60.0f, 0.0f }, {  900.0f, 60.0f,  -6.0f }, { 2400.0f, 90.0f, -24.0f }, { 3300.0f, 120.0f, -30.0f }, { 3900.0f, 140.0f, -36.0f } },
    { { 730.0f, 70.0f, 0.0f }, { 1090.0f, 70.0f,  -4.0f }, { 2440.0f, 90.0f, -16.0f }, { 3400.0f, 120.0f, -24.0f }, { 4000.0f, 140.0f, -30.0f } },
    { { 530.0f, 60.0f, 0.0f }, { 1840.0f, 80.0f, -10.0f }, { 2480.0f, 90.0f, -14.0f }, { 3500.0f, 120.0f, -22.0f }, { 4100.0f, 140.0f, -28.0f } },
    { { 270.0f, 50.0f, 0.0f }, { 2290.0f, 80.0f, -14.0f }, { 3010.0f, 90.0f, -12.0f }, { 3500.0f, 120.0f, -20.0f }, { 4200.0f, 140.0f, -26.0f } },
};

/** Spectral weight of a vowel (0..4) at a frequency: each of its three peaks
    contributes amplitude / sqrt (((f - centre) / (width / 1.5))^2 + 1). */
double voVowelWeight (int vowel, double hz) noexcept;

/** The vowel wave tables that VO-ROM, VO-ROBO and VO-CHORD share, one
    instance per process.

    Family A (from the three-peak vowels, harmonics of 200 Hz shaped by
    h^-0.7) and family B (from the five formants, harmonics of 220 Hz shaped
    by h^-0.3): five vowels, six octave tables each, 2048 samples a cycle.
    Octave table i serves voices up to 300 x 2^i Hz and holds only the
    harmonics below about 19 kHz there, so reading it never aliases. Each
    vowel is scaled so that its octave table 0 peaks at 1. Family A also
    has a 128-sample copy of octave table 0 for the GRIT sound.

    Threads: instance() builds the tables on its first call, under the
    language's thread-safe initialisation of a function-local static, in
    static storage (no heap). Machines call it from prepare(), which runs on
    the message thread; the audio thread only reads the built tables. */
struct VoRomTables
{
    static constexpr int kNumOctaves = 6;
    static constexpr int kTableLength = 2048;
    static constexpr int kTableMask = kTableLength - 1;
    static constexpr int kLowResLength = 128;
    static constexpr int kLowResMask = kLowResLength - 1;

    float familyA[kNumVoVowels][kNumOctaves][kTableLength];
    float familyALowRes[kNumVoVowels][kLowResLength];
    float familyB[kNumVoVowels][kNumOctaves][kTableLength];

    static const VoRomTables& instance();

private:
    VoRomTables();
};

} // namespace zanto
