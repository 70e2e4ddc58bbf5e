/*
 * Synthesises a sung vowel with an optional consonant in front of it. noteOn reads the consonant
 * knobs and turns them into two sample counters, which render counts down across blocks to pick
 * the voice and noise levels of each sample. A saw shaped into glottal pulses, mixed with breath
 * noise, passes through four resonators in series, and the consonant's own noise is added after
 * them. Knobs must be set again after prepare or reset, since both clear them, and before noteOn,
 * which latches several of them.
 */
#include "VoVo6.h"

#include "../ParamSlots.h"
#include "SwOsc.h"

#include <cmath>

namespace zanto
{
namespace
{
static_assert (kVoxConsonantCount == 21, "one consonant per CONS choice");

inline std::uint32_t xorshift (std::uint32_t x) noexcept
{
    // A state other than zero never becomes zero here, so the generator cannot get stuck.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** The top 24 bits of a generator state as -1..1. */
inline float bipolarNoise (std::uint32_t x) noexcept
{
    // 0 gives -1, 8388608 gives 0 and the largest value stays just below 1.
    return static_cast<float> (x >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

constexpr double kLevelRate = 48000.0; // the rate whose voice level every rate keeps

inline float vowelFirstFormant (float voc1) noexcept { return unitKnob (voc1) * 600.0f + 250.0f; }
inline float vowelSecondFormant (float voc2) noexcept { return unitKnob (voc2) * 1800.0f + 700.0f; }
} // namespace

void VoVo6::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void VoVo6::reset()
{
    // Coefficients stay: the next block recomputes those in use.
    for (auto& r : formants)
        r.clear();

    noiseIn1 = noiseIn2 = 0.0f;
    noiseOut1 = noiseOut2 = 0.0f;
    glottalLowpass = 0.0f;
    previousSaw = 0.0f;
    glottalPhase = 0.0f;
    glottalIncrement = 0.0f;
    frequency = 0.0f;
    f1 = f2 = 0.0f;
    firstPhaseSamples = secondPhaseSamples = 0;
    consonant = 0;
    gate = false;
    silentAfterConsonant = false;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
}

void VoVo6::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    // Only isActive reports the gate; render does not read it.
    gate = true;
    glottalPhase = 0.0f;

    consonant = knobChoiceIndex (knobValues[4], kVoxConsonantCount);
    const auto& row = kVoxConsonants[consonant];

    switch (row.kind)
    {
        case VoxConsonant::stop:
            // At 48 kHz a stop takes about 1680 samples of closure, then about 672 of burst.
            firstPhaseSamples = static_cast<int> (sampleRate * 0.035);  // closure
            secondPhaseSamples = static_cast<int> (sampleRate * 0.014); // burst
            break;

        case VoxConsonant::fricative:
        case VoxConsonant::sonorant:
            // CLEN 0 gives 20 ms and 127 gives 400 ms, about 960 and 19200 samples at 48 kHz.
            firstPhaseSamples = static_cast<int> ((static_cast<double> (unitKnob (knobValues[5])) * 0.38 + 0.02) * sampleRate);
            secondPhaseSamples = 0;
            break;

        case VoxConsonant::none:
        default:
            firstPhaseSamples = secondPhaseSamples = 0;
            break;
    }

    // Latched for the whole note: moving V-SW later has no effect until the next noteOn.
    silentAfterConsonant = row.kind != VoxConsonant::none && knobValues[2] < 64.0f; // V-SW OFF

    // The formants jump to their starting place here, so a note does not slide in from the
    // previous vowel. After a sonorant, render glides them on to the vowel.
    if (row.kind == VoxConsonant::sonorant)
    {
        f1 = row.f1Hz;
        f2 = row.f2Hz;
    }
    else
    {
        f1 = vowelFirstFormant (knobValues[0]);
        f2 = vowelSecondFormant (knobValues[1]);
    }
}

void VoVo6::render (float* out, int n)
{
    if (n < 1)
        return;

    const double sr = sampleRate;
    const float blockLength = static_cast<float> (n);

    // A pitch that gives no increment between 0 and 0.5, NaN included, becomes 0, which silences
    // the saw and stops the phase.
    float targetIncrement = tunedFrequency (frequency, knobValues[7]) / static_cast<float> (sr);
    if (! (targetIncrement > 0.0f && targetIncrement < 0.5f))
        targetIncrement = 0.0f;
    // The step is added before each sample is made, so the last sample of the block reaches the
    // target.
    const float incrementStep = (targetIncrement - glottalIncrement) / blockLength;

    const float voiced = 1.0f - unitKnob (knobValues[3]); // VOIC 0 pure voice, 127 pure breath
    // Breath reaches at most 0.5, at VOIC 127, where the pulse train is gone.
    const float breath = (1.0f - voiced) * 0.5f;

    const auto& row = kVoxConsonants[consonant];
    const bool noisy = row.kind == VoxConsonant::fricative
                    || (row.kind == VoxConsonant::stop && row.noiseGain > 0.0f);
    // CVOL scales fricatives and noisy stops by 0 to 1.5. The sonorant V keeps its fixed noise
    // level whatever CVOL says.
    const float noiseScale = noisy ? unitKnob (knobValues[6]) * 1.5f : 1.0f; // CVOL

    // The formant target follows the consonant counters as they stand at the block start.
    const bool sonorantSounds = row.kind == VoxConsonant::sonorant
                             && (firstPhaseSamples > 0 || secondPhaseSamples > 0);
    const float target1 = sonorantSounds ? row.f1Hz : vowelFirstFormant (knobValues[0]);
    const float target2 = sonorantSounds ? row.f2Hz : vowelSecondFormant (knobValues[1]);
    // The exponential makes the glide independent of the block size: at 48 kHz one block of 480
    // samples covers 33 % of the distance, and so do two of 240.
    const float glide = 1.0f - static_cast<float> (std::exp (-static_cast<double> (n) / (sr * 0.025))); // 25 ms
    f1 += (target1 - f1) * glide;
    f2 += (target2 - f2) * glide;

    formants[0].setCentre (f1, 60.0, sr);
    formants[1].setCentre (f2, 90.0, sr);
    formants[2].setCentre (2800.0, 150.0, sr);
    formants[3].setCentre (3600.0, 200.0, sr);

    // Rows without a noise centre also have zero noise gain, so coefficients left from an earlier
    // consonant are not used for them.
    if (row.noiseCentreHz > 0.0f)
    {
        const double centre = std::fmin (std::fmax (static_cast<double> (row.noiseCentreHz), 10.0), 0.48 * sr);
        // The pole radius sets the bandwidth, and the factor (1 - radius^2) / 2 below brings the
        // gain at the centre to about 1 for narrow and wide bands alike.
        const double radius = std::exp (-M_PI * row.noiseBandwidthHz / sr);
        noiseA1 = static_cast<float> (2.0 * radius * std::cos (2.0 * M_PI * centre / sr));
        noiseA2 = static_cast<float> (-radius * radius);
        noiseB0 = static_cast<float> ((1.0 - radius * radius) * 0.5);
    }

    const float k = static_cast<float> (std::exp (-2.0 * M_PI * 2000.0 / sr)); // glottal low-pass pole

    // The saw's first difference falls as the rate rises (its slope per
    // sample is 2 x increment); scaled by rate / 48 kHz the voice keeps the
    // level it has at 48 kHz at every rate, and 48 kHz stays as it was.
    const auto differenceScale = static_cast<float> (sr / kLevelRate);

    float increment = glottalIncrement;
    float phase = glottalPhase;
    float lowpass = glottalLowpass;
    float lastSaw = previousSaw;
    std::uint32_t x = noiseState;

    for (int i = 0; i < n; ++i)
    {
        increment += incrementStep;

        float voice, noiseLevel;
        // The first phase runs out before the second begins. A T is silent, then bursts, then
        // gives way to the vowel; a D also hums at 0.25 during its closure.
        if (firstPhaseSamples >= 1)
        {
            --firstPhaseSamples;
            voice = row.voiceGain;
            noiseLevel = row.kind == VoxConsonant::stop ? 0.0f : noiseScale * row.noiseGain;
        }
        else if (secondPhaseSamples >= 1)
        {
            --secondPhaseSamples;
            voice = 0.0f;
            noiseLevel = noiseScale * row.noiseGain;
        }
        else
        {
            voice = silentAfterConsonant ? 0.0f : 1.0f;
            noiseLevel = 0.0f;
        }

        // An inverted, 2 kHz low-passed first difference of the saw: a smooth pulse train.
        const float s = increment > 0.0f ? sawWave (phase, increment) : 0.0f;
        lowpass = (1.0f - k) * ((lastSaw - s) * differenceScale) + k * lowpass;
        lastSaw = s;

        x = xorshift (x);
        // The voice gain scales breath and pulses together; at 0 the resonators get no input and
        // just ring out.
        const float excitation = (bipolarNoise (x) * breath + lowpass * voiced) * voice;

        float y = formants[3].process (formants[2].process (formants[1].process (formants[0].process (excitation))));

        // The noise skips the vowel formants. While its level is 0 the filter's past samples stay
        // frozen, and the next noise carries on from them.
        if (noiseLevel > 0.0f)
        {
            // A second draw keeps this noise apart from the breath, which used the first.
            x = xorshift (x);
            const float w = bipolarNoise (x);
            const float band = (w - noiseIn2) * noiseB0 + noiseA1 * noiseOut1 + noiseA2 * noiseOut2;
            noiseIn2 = noiseIn1;
            noiseIn1 = w;
            noiseOut2 = noiseOut1;
            noiseOut1 = band;
            y += band * noiseLevel;
        }

        // Adds to the buffer, so what the caller left there stays in the mix.
        out[i] += y * 1.3f;

        // The increment stays below 0.5, so one subtraction is enough to wrap.
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    glottalIncrement = increment;
    glottalPhase = phase;
    glottalLowpass = lowpass;
    previousSaw = lastSaw;
    noiseState = x;
}

} // namespace zanto
