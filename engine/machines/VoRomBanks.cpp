// The three VO-ROM modes that shape their voices with band-pass banks: CHOR
// and ROBO through the 16-band formant bank, VOCO as a 20-band vocoder.

#include "VoRom.h"

#include "SwOsc.h"
#include "VoRomStages.h"

#include "../VectorClones.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

namespace
{
constexpr double kFormantDivisor = 8.64;  // Q 4.32
constexpr double kVocoderDivisor = 11.52; // Q 5.76
constexpr float kLowNoteHz = 207.6f;      // notes below it get a level boost in CHOR and ROBO
constexpr int kChunk = 32;                // samples whose band outputs are summed together
} // namespace

void VoRom::prepareBanks()
{
    const double limit = 0.45 * sampleRate;

    for (int i = 0; i < kFormantBands; ++i)
    {
        const double centre = std::min (limit, 180.0 * std::pow (36.11111, i / 15.0)); // 180 Hz .. 6.5 kHz
        formantCoefficients.setCentre (i, centre, kFormantDivisor, sampleRate);

        // The band gains depend only on the vowel, so their weights are
        // worked out once here rather than every block.
        for (int v = 0; v < kNumVoVowels; ++v)
            formantWeights[v][i] = (float) voVowelWeight (v, centre);
    }

    for (int i = 0; i < kVocoderBands; ++i)
    {
        vocoderCentres[i] = (float) (150.0 * std::pow (53.333332, i / 19.0)); // 150 Hz .. 8 kHz
        analysisCoefficients.setCentre (i, vocoderCentres[i], kVocoderDivisor, sampleRate);
        synthesisCoefficients.setCentre (i, vocoderCentres[i], kVocoderDivisor, sampleRate);
    }

    synthesisShift = 1.0f;
}

void VoRom::setSynthesisShift (float shift) noexcept
{
    synthesisShift = shift;

    for (int i = 0; i < kVocoderBands; ++i)
        synthesisCoefficients.setCentre (i, (double) vocoderCentres[i] * shift, kVocoderDivisor, sampleRate);
}

void VoRom::clearBanks() noexcept
{
    formantStates.clear();
    for (auto& gain : formantGains)
        gain = -1.0f;

    for (auto* row : { &analysis1, &analysis2, &synthesis1, &synthesis2 })
        row->clear();
    for (auto& envelope : bandEnvelopes)
        envelope = 0.0f;
}

// With AVX2 the bands run eight at a time instead of four.
ZANTO_VECTOR_CLONES
void VoRom::renderFormantBank (float* out, int n, const Block& b, bool robot) noexcept
{
    // Band gains follow the vowel target; the first block after reset jumps.
    const int k = std::min ((int) b.vowelTarget, 4);
    const int k1 = std::min (k + 1, 4);
    const float f = b.vowelTarget - (float) k;
    const float floorGain = robot ? 0.03f : 0.05f;
    float targets[kFormantBands];

    for (int u = 0; u < kFormantBands; ++u)
    {
        targets[u] = (1.0f - f) * formantWeights[k][u] + f * formantWeights[k1][u] + floorGain;

        if (formantGains[u] < 0.0f)
            formantGains[u] = targets[u];
    }

    const float lowNoteGain = frequency < kLowNoteHz ? std::pow (kLowNoteHz / frequency, 0.6f) : 1.0f;
    const float outputGain = lowNoteGain * (robot ? 0.62f : 0.72f);
    float position = smoothedVowel;

    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        alignas (16) float weighted[kChunk][kFormantBands];

        for (int j = 0; j < length; ++j)
        {
            position += (b.vowelTarget - position) * b.smoothing;

            float source = 0.0f;

            for (int v = 0; v < b.voices; ++v)
            {
                const float p = phases[v];
                const float dt = b.increments[v];

                source += robot ? pulseWave (p, dt, 0.4f) + 0.6f * sawWave (p, dt)
                                : sawWave (p, dt);

                phases[v] = advanceVoicePhase (p, dt);
            }

            // The bands side by side.
            const float x = source * b.voiceGain;
            float* y = weighted[j];
            formantStates.process (formantCoefficients, x, y);

            for (int u = 0; u < kFormantBands; ++u)
            {
                formantGains[u] += (targets[u] - formantGains[u]) * b.smoothing;
                y[u] *= formantGains[u];
            }
        }

        // Each sample's sum in band order: a chain of adds per sample, but
        // the samples' chains are independent, so they overlap here.
        for (int j = 0; j < length; ++j)
        {
            float sum = 0.0f;
            for (int u = 0; u < kFormantBands; ++u)
                sum += weighted[j][u];

            out[start + j] += finishSample (sum * outputGain, b);
        }
    }

    smoothedVowel = position;
}

ZANTO_VECTOR_CLONES
void VoRom::renderVocoder (float* out, int n, const Block& b) noexcept
{
    // VOWL shifts the synthesis bands from an octave down to an octave up.
    const float shift = std::exp2 (bipolarKnob (knobValues[0]));
    if (std::abs (shift - synthesisShift) > 1.0e-4f)
        setSynthesisShift (shift);

    const float follow = (float) (1.0 - std::exp (-1000.0 / (sampleRate * 12.0))); // 12 ms
    const float* left = externalLeft;
    const float* right = externalRight;
    float increments2[kMaxVoices], increments3[kMaxVoices];

    for (int v = 0; v < b.voices; ++v)
    {
        increments2[v] = std::min (1.4983f * b.increments[v], 0.999f); // a fifth up
        increments3[v] = std::min (2.003f * b.increments[v], 0.999f);  // an octave up, slightly wide
    }

    float position = smoothedVowel;

    for (int start = 0; start < n; start += kChunk)
    {
        const int length = std::min (kChunk, n - start);
        alignas (16) float weighted[kChunk][kVocoderBands];

        for (int j = 0; j < length; ++j)
        {
            const int i = start + j;
            position += (b.vowelTarget - position) * b.smoothing;

            float carrier = 0.0f;

            for (int v = 0; v < b.voices; ++v)
            {
                const float i1 = b.increments[v], i2 = increments2[v], i3 = increments3[v];
                carrier += sawWave (phases[v], i1) + 0.7f * sawWave (phases2[v], i2) + 0.5f * sawWave (phases3[v], i3);
                phases[v] = advanceVoicePhase (phases[v], i1);
                phases2[v] = advanceVoicePhase (phases2[v], i2);
                phases3[v] = advanceVoicePhase (phases3[v], i3);
            }

            carrier *= b.voiceGain;

            // Without an input the analysis rows see silence and the envelopes
            // decay; a right channel alone is used as it is.
            float modulator = 0.0f;
            if (left != nullptr)
                modulator = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
            else if (right != nullptr)
                modulator = right[i];

            // The bands side by side.
            alignas (16) float a[kVocoderBands];
            float* y = weighted[j];
            analysis1.process (analysisCoefficients, modulator, a);
            analysis2.processEach (analysisCoefficients, a, a);
            synthesis1.process (synthesisCoefficients, carrier, y);
            synthesis2.processEach (synthesisCoefficients, y, y);

            for (int band = 0; band < kVocoderBands; ++band)
            {
                bandEnvelopes[band] += (std::abs (a[band]) - bandEnvelopes[band]) * follow;
                y[band] *= bandEnvelopes[band];
            }
        }

        // Each sample's sum in band order: a chain of adds per sample, but
        // the samples' chains are independent, so they overlap here.
        for (int j = 0; j < length; ++j)
        {
            float sum = 0.0f;
            for (int band = 0; band < kVocoderBands; ++band)
                sum += weighted[j][band];

            out[start + j] += finishSample (sum * 8.0f, b);
        }
    }

    smoothedVowel = position;
}

} // namespace zanto
