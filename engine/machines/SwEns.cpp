/*
 * Mixes detuned pairs of band-limited oscillators, one pair per voice: the played note and three
 * more at knob-chosen intervals. For each block setUpBlock() turns the knobs into ramp targets and
 * a wave shape, then renderBlock() runs the samples and adds them to the caller's buffers. Mono
 * and stereo rendering advance the same oscillators, so a block should go through one of them, not
 * both.
 */
#include "SwEns.h"

#include <cmath>

namespace zanto
{

void SwEns::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // This clears the knobs too, so settings must be sent again after prepare().
    reset();
}

void SwEns::reset()
{
    for (auto& osc : oscillators)
        osc.clear();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[4] = 64.0f; // PW centre
    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

void SwEns::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
}

SwEns::WaveShape SwEns::setUpBlock (int n) noexcept
{
    const float sr = static_cast<float> (sampleRate);
    const float f = tunedFrequency (frequency, knobValues[7]);
    // The two knobs multiply, so either at 0 removes the detune; both at 127 give 2^(25/1200),
    // about 1.0145.
    const float c = std::pow (2.0f, unitKnob (knobValues[5]) * unitKnob (knobValues[6]) * 25.0f / 1200.0f);

    const float ratios[kNumVoices] = { 1.0f,
                                       choirVoiceRatio (knobValues[0]),
                                       choirVoiceRatio (knobValues[1]),
                                       choirVoiceRatio (knobValues[2]) };

    for (int v = 0; v < kNumVoices; ++v)
    {
        const float r = ratios[v];
        const bool sounding = r > 0.0f;
        const float level = sounding ? 0.25f : 0.0f;

        // A silent voice still gets targets, both zero, so it fades out across the block instead
        // of clicking off.
        oscillators[2 * v].setTargets (sounding ? r * f * c : 0.0f, level, sr, n);
        oscillators[2 * v + 1].setTargets (sounding ? r * f / c : 0.0f, level, sr, n);
    }

    // WAVE: saw at 0, square at 64, a pulse narrowing towards 127.
    const float x = unitKnob (knobValues[3]);
    const float sawMix = x <= 0.5f ? 1.0f - 2.0f * x : 0.0f;
    const float baseWidth = x <= 0.5f ? 0.5f : 0.5f - (x - 0.5f) * 2.0f * 0.47f;
    float duty = baseWidth + 0.15f * bipolarKnob (knobValues[4]);
    // WAVE 127 with PW 0 gives 0.03 - 0.15 = -0.12, held here at 0.02.
    duty = duty < 0.02f ? 0.02f : (duty > 0.98f ? 0.98f : duty);

    return { duty, 0.5f * (1.0f - sawMix), sawMix };
}

template <bool stereo>
void SwEns::renderBlock (float* left, float* right, int n) noexcept
{
    const auto shape = setUpBlock (n);
    const float width = unitKnob (knobValues[6]); // CHRW

    for (int i = 0; i < n; ++i)
    {
        float mid = 0.0f, side = 0.0f;

        for (int s = 0; s < kNumOscillators; ++s)
        {
            auto& osc = oscillators[s];

            if (osc.stepRamps())
            {
                // Two saws a duty apart make the pulse; WAVE crossfades it with the saw.
                const float g = sawWave (osc.phase, osc.increment);
                const float h = sawWave (wrapPhase (osc.phase + shape.duty), osc.increment);
                // Away from the edges g - h is either -2 duty or 2 - 2 duty, which averages zero
                // over a cycle at any width.
                const float y = (g - h) * shape.squareMix + g * shape.sawMix;
                const float a = osc.amplitude * y;

                mid += a;
                // Even oscillators are the sharp half of each pair, odd ones the flat half. At
                // full width the left gets twice the sharp sum and the right twice the flat sum.
                side += (s & 1) != 0 ? -a : a;
            }

            osc.advancePhase();
        }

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

void SwEns::render (float* out, int n)
{
    if (n < 1)
        return;

    renderBlock<false> (out, nullptr, n);
}

void SwEns::renderStereo (float* left, float* right, int n)
{
    if (n < 1)
        return;

    renderBlock<true> (left, right, n);
}

} // namespace zanto
