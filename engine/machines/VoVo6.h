#pragma once

#include "Machine.h"
#include "VoxResonator.h"

#include <cstdint>

namespace zanto
{

/** One consonant of VO-VOX: how it sounds before the vowel. */
struct VoxConsonant
{
    enum Kind : std::uint8_t { none, stop, fricative, sonorant };

    const char* name;
    Kind kind;
    float noiseCentreHz, noiseBandwidthHz;
    float noiseGain; // level of the band-pass noise
    float voiceGain; // level of the glottal source while the consonant's first phase runs
    float f1Hz, f2Hz; // formants that replace the vowel's while a sonorant sounds
};

/** The consonants in CONS knob order. */
inline constexpr VoxConsonant kVoxConsonants[] = {
    { "-",  VoxConsonant::none,      0.0f,    0.0f,    0.0f,  1.0f,  0.0f,   0.0f },
    { "B",  VoxConsonant::stop,      400.0f,  300.0f,  0.0f,  0.35f, 200.0f, 900.0f },
    { "D",  VoxConsonant::stop,      3200.0f, 1400.0f, 0.55f, 0.25f, 300.0f, 1700.0f },
    { "F",  VoxConsonant::fricative, 5200.0f, 3500.0f, 0.45f, 0.0f,  300.0f, 1100.0f },
    { "G",  VoxConsonant::stop,      1900.0f, 900.0f,  0.5f,  0.25f, 300.0f, 2100.0f },
    { "H",  VoxConsonant::fricative, 1500.0f, 2500.0f, 0.3f,  0.0f,  500.0f, 1500.0f },
    { "J",  VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  280.0f, 2200.0f },
    { "K",  VoxConsonant::stop,      2600.0f, 1600.0f, 0.6f,  0.0f,  400.0f, 1900.0f },
    { "L",  VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  380.0f, 1100.0f },
    { "M",  VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  250.0f, 900.0f },
    { "N",  VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  250.0f, 1600.0f },
    { "P",  VoxConsonant::stop,      900.0f,  800.0f,  0.45f, 0.0f,  300.0f, 1000.0f },
    { "R",  VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  330.0f, 1300.0f },
    { "RR", VoxConsonant::sonorant,  0.0f,    0.0f,    0.0f,  1.0f,  330.0f, 900.0f },
    { "S",  VoxConsonant::fricative, 6500.0f, 2500.0f, 0.6f,  0.0f,  300.0f, 1600.0f },
    { "SJ", VoxConsonant::fricative, 2800.0f, 1800.0f, 0.55f, 0.0f,  350.0f, 1800.0f },
    { "T",  VoxConsonant::stop,      4000.0f, 2000.0f, 0.6f,  0.0f,  300.0f, 1700.0f },
    { "TJ", VoxConsonant::fricative, 3400.0f, 2000.0f, 0.55f, 0.0f,  350.0f, 1900.0f },
    { "TH", VoxConsonant::fricative, 7500.0f, 4000.0f, 0.3f,  0.0f,  350.0f, 1500.0f },
    { "V",  VoxConsonant::sonorant,  4800.0f, 3000.0f, 0.12f, 1.0f,  300.0f, 1100.0f },
    { "Z",  VoxConsonant::fricative, 6000.0f, 2500.0f, 0.45f, 0.55f, 300.0f, 1600.0f },
};

inline constexpr int kVoxConsonantCount = static_cast<int> (sizeof (kVoxConsonants) / sizeof (kVoxConsonants[0]));

/** VO-VOX: a small formant speech synthesiser. A band-limited glottal pulse
    train, optionally mixed with breath noise, runs through two movable vowel
    formants and two fixed upper formants (2800 and 3600 Hz). Each note can
    begin with a consonant: a stop plays 35 ms of closure and a 14 ms noise
    burst, a fricative or sonorant plays for CLEN (20 to 400 ms).

    Knobs: 0 VOC1 first formant (250..850 Hz), 1 VOC2 second formant
    (700..2500 Hz), 2 V-SW vowel after the consonant (OFF below 64: the note
    falls silent after it), 3 VOIC breath share, 4 CONS consonant (21 choices),
    5 CLEN consonant length, 6 CVOL consonant noise level, 7 TUNE.

    The formants and the band-pass ring on across notes; the noise generator
    is never reseeded. Audio-thread calls never allocate. */
class VoVo6 final : public Machine
{
public:
    VoVo6() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

    /** The consonant the current note began with, an index of kVoxConsonants. */
    int consonantIndex() const noexcept { return consonant; }

private:
    VoxResonator formants[4]; // F1, F2, then the fixed 2800 and 3600 Hz formants

    // Band-pass of the consonant noise, with zeros at 0 Hz and half the rate.
    float noiseB0 = 0.0f, noiseA1 = 0.0f, noiseA2 = 0.0f;
    float noiseIn1 = 0.0f, noiseIn2 = 0.0f;
    float noiseOut1 = 0.0f, noiseOut2 = 0.0f;

    float knobValues[8] {};
    std::uint32_t noiseState = 0xC0FFEE1u; // never reseeded
    double sampleRate = 48000.0;

    float glottalLowpass = 0.0f;
    float previousSaw = 0.0f;
    float glottalPhase = 0.0f;
    float glottalIncrement = 0.0f; // ramped across each block
    float frequency = 0.0f;
    float f1 = 0.0f, f2 = 0.0f; // current vowel formants, Hz

    int firstPhaseSamples = 0;  // closure of a stop, or the whole fricative or sonorant
    int secondPhaseSamples = 0; // burst of a stop
    int consonant = 0;
    bool gate = false;
    bool silentAfterConsonant = false;
};

} // namespace zanto
