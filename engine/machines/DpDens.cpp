/*
 * Sums eight wave-table oscillators, four voices of two, into the caller's buffers. Both renders
 * share one template: setUpBlock turns knobs and pitch into ramps for each slot, then the sample
 * loop steps the ramps, reads the wave and mixes. The gate only feeds isActive(), so sound goes on
 * after a note ends for as long as a render is called.
 */
#include "DpDens.h"

#include <cmath>

namespace zanto
{
namespace
{
/** Ramps an oscillator from where it is to this block's targets. Unlike the
    SW oscillators there is no ceiling at half the rate; only a missing (or
    non-finite) pitch silences the slot. */
void setSlotTargets (SwOsc& osc, float targetIncrement, float targetLevel, int n) noexcept
{
    // Written as a negated test so that NaN is caught too; a plain <= 0 check would let it through
    // into the ramps.
    if (! (targetIncrement > 0.0f && std::isfinite (targetIncrement)))
    {
        targetIncrement = 0.0f;
        targetLevel = 0.0f;
    }

    const float blockLength = static_cast<float> (n);
    // The distance left, spread over n samples: a level going from 0 to 0.25 in 50 samples moves
    // 0.005 a sample. n must be at least 1, which both renders check first.
    osc.incrementStep = (targetIncrement - osc.increment) / blockLength;
    osc.amplitudeStep = (targetLevel - osc.amplitude) / blockLength;
}
} // namespace

DpDens::DpDens() : table (waveTable()) {}

void DpDens::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DpDens::reset()
{
    for (auto& osc : oscillators)
        osc.clear();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

void DpDens::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
}

const std::int16_t* DpDens::setUpBlock (int n) noexcept
{
    const float sr = static_cast<float> (sampleRate);
    const float f = tunedFrequency (frequency, knobValues[7]);
    // The two knobs multiply, so either one at 0 leaves each pair in unison.
    const float detune = std::pow (2.0f, unitKnob (knobValues[5]) * unitKnob (knobValues[6]) * 25.0f / 1200.0f);

    const float ratios[kNumVoices] = { 1.0f,
                                       choirVoiceRatio (knobValues[0]),
                                       choirVoiceRatio (knobValues[1]),
                                       choirVoiceRatio (knobValues[2]) };

    for (int v = 0; v < kNumVoices; ++v)
    {
        const float r = ratios[v];
        const float level = r > 0.0f ? 0.25f : 0.0f;

        setSlotTargets (oscillators[2 * v], r * f * detune / sr, level, n);
        setSlotTargets (oscillators[2 * v + 1], r * f / detune / sr, level, n);
    }

    return table.wave (waveChoice (knobValues[3]));
}

template <bool stereo>
void DpDens::renderBlock (float* left, float* right, int n) noexcept
{
    const std::int16_t* wave = setUpBlock (n);
    const float width = unitKnob (knobValues[6]); // CHRW

    for (int i = 0; i < n; ++i)
    {
        float mid = 0.0f, side = 0.0f;

        for (int s = 0; s < kNumOscillators; ++s)
        {
            auto& osc = oscillators[s];

            if (osc.stepRamps())
            {
                const float u = readWave (wave, osc.phase) * kWaveScale * osc.amplitude;
                mid += u;
                // At full width an even slot gives u + u on the left and u - u = 0 on the right;
                // an odd slot does the reverse.
                side += (s & 1) != 0 ? -u : u;
            }

            osc.phase = advanceWrapped (osc.phase, osc.increment);
        }

        // right is null in the mono render, so only this branch may write to it.
        if constexpr (stereo)
        {
            left[i] += mid + side * width;
            right[i] += mid - side * width;
        }
        else
        {
            static_cast<void> (right);
            static_cast<void> (side);
            left[i] += mid;
        }
    }
}

void DpDens::render (float* out, int n)
{
    if (n < 1)
        return;

    renderBlock<false> (out, nullptr, n);
}

void DpDens::renderStereo (float* left, float* right, int n)
{
    if (n < 1)
        return;

    renderBlock<true> (left, right, n);
}

} // namespace zanto
