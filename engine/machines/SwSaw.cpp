/*
 * Adds five saws, a square sub and two sine subs to the output. render() sets each oscillator's
 * pitch and level targets once per block, then runs three loops' worth of waves per sample,
 * sharing the same step, sound, advance order. Phases carry over between blocks and notes, and a
 * new pitch is reached by a glide across the next block.
 */
#include "SwSaw.h"

#include <cmath>

namespace zanto
{

void SwSaw::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void SwSaw::reset()
{
    for (auto& osc : oscillators)
        osc.clear();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

void SwSaw::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
}

void SwSaw::render (float* out, int n)
{
    // setTargets() divides by n, so an empty block must stop here.
    if (n < 1)
        return;

    const float sr = static_cast<float> (sampleRate);
    const float f = tunedFrequency (frequency, knobValues[7]);

    const float unisonLevel = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    const float d = std::pow (2.0f, (x1 * 12.0f * x1) / 12.0f); // unison ratio, 1..2
    const float outerLevel = unitKnob (knobValues[2]);
    // Squaring the ratio doubles the interval, so the outer pair reaches two octaves each way when
    // the inner reaches one.
    const float d2 = d * d;

    oscillators[0].setTargets (f, 0.5f, sr, n);
    oscillators[1].setTargets (f * d, 0.5f * unisonLevel, sr, n);
    oscillators[2].setTargets (f / d, 0.5f * unisonLevel, sr, n);
    // The outer pair is scaled by both knobs, so UNIL at 0 silences it too. At 48 kHz, 8 kHz with
    // a ratio of 4 asks for 32 kHz, which setTargets() fades to silence.
    oscillators[3].setTargets (f * d2, 0.5f * unisonLevel * outerLevel, sr, n);
    oscillators[4].setTargets (f / d2, 0.5f * unisonLevel * outerLevel, sr, n);
    oscillators[5].setTargets (f / 2.0f, 0.5f * unitKnob (knobValues[4]), sr, n);
    // Same pitch target as the square sub, and both phases are cleared together, so the two stay
    // in step whatever their levels.
    oscillators[6].setTargets (f / 2.0f, 0.5f * unitKnob (knobValues[5]), sr, n);
    oscillators[7].setTargets (f / 4.0f, 0.5f * unitKnob (knobValues[6]), sr, n);

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;

        for (int s = 0; s < 5; ++s)
        {
            auto& osc = oscillators[s];
            // The ramps must step before the wave is read, and the phase moves only afterwards.
            if (osc.stepRamps())
                sum += osc.amplitude * sawWave (osc.phase, osc.increment);
            osc.advancePhase();
        }

        {
            auto& osc = oscillators[5];
            if (osc.stepRamps())
                sum += osc.amplitude * squareWave (osc.phase, osc.increment);
            osc.advancePhase();
        }

        for (int s = 6; s < kNumOscillators; ++s)
        {
            auto& osc = oscillators[s];
            if (osc.stepRamps())
                sum += osc.amplitude * sineWave (osc.phase);
            osc.advancePhase();
        }

        out[i] += sum;
    }
}

} // namespace zanto
