/*
 * Adds three pulses and two sine subs to the output, with pitch and level ramped per sample but
 * pulse width fixed for the block. render() first derives every oscillator's targets from the
 * knobs, then steps, sounds and advances each one per sample. The width LFO phase lives across
 * blocks and moves only in render(), while noteOn() may rewind it.
 */
#include "SwPulse.h"

#include <cmath>

namespace zanto
{

void SwPulse::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void SwPulse::reset()
{
    for (auto& osc : oscillators)
        osc.clear();

    for (auto& k : knobValues)
        k = 0.0f;

    // Zero would mean fully negative on a bipolar knob: the narrowest pulse here, a semitone flat
    // for TUNE.
    knobValues[4] = 64.0f; // PW centre
    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    pulseWidthLfoPhase = 0.0f;
    gate = false;
}

void SwPulse::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;

    if (knobValues[6] >= 64.0f) // PWRS "ON"
        pulseWidthLfoPhase = 0.0f;
}

void SwPulse::render (float* out, int n)
{
    if (n < 1)
        return;

    const float sr = static_cast<float> (sampleRate);
    const float f = tunedFrequency (frequency, knobValues[7]);

    const float unisonLevel = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    // The squared knob gives fine control near unison: half way is 2^0.25, about three semitones.
    const float d = std::pow (2.0f, (x1 * 12.0f * x1) / 12.0f); // unison ratio, 1..2

    // One duty per block. The LFO is a 0..2 Hz rising ramp that replaces PW
    // while it runs.
    const float lfoRate = unitKnob (knobValues[5]);
    float width;

    // An exact test works because unitKnob() returns exactly 0 for a knob at or below 0. The LFO
    // phase then holds its place.
    if (lfoRate == 0.0f)
    {
        width = bipolarKnob (knobValues[4]);
    }
    else
    {
        pulseWidthLfoPhase += 2.0f * lfoRate * static_cast<float> (n) / sr;
        // Taking off the floor wraps the phase even if a long block spans several cycles.
        pulseWidthLfoPhase -= std::floor (pulseWidthLfoPhase);
        width = pulseWidthLfoPhase;
    }

    // PW spans 0.03 to about 0.963, while the LFO, running 0 to 1, sweeps only 0.5 to 0.97.
    const float duty = 0.5f + 0.47f * width;

    oscillators[0].setTargets (f, 0.5f, sr, n);
    oscillators[1].setTargets (f * d, 0.5f * unisonLevel, sr, n);
    oscillators[2].setTargets (f / d, 0.5f * unisonLevel, sr, n);
    oscillators[3].setTargets (f / 2.0f, 0.5f * unitKnob (knobValues[2]), sr, n);
    oscillators[4].setTargets (f / 4.0f, 0.5f * unitKnob (knobValues[3]), sr, n);

    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;

        for (int s = 0; s < 3; ++s)
        {
            auto& osc = oscillators[s];
            if (osc.stepRamps())
                sum += osc.amplitude * pulseWave (osc.phase, osc.increment, duty);
            // The phase advances even when the level is zero, so a part that is turned up joins a
            // cycle already running.
            osc.advancePhase();
        }

        for (int s = 3; s < kNumOscillators; ++s)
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
