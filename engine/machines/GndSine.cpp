#include "GndSine.h"

#include "SwOsc.h"

namespace zanto
{

void GndSine::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void GndSine::reset()
{
    phase = 0.0f;
    increment = 0.0f;
    frequency = 0.0f;
    active = 0;

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
}

void GndSine::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    active = 1;
    phase = 0.0f;
}

void GndSine::render (float* out, int n)
{
    if (n < 1)
        return;

    float target = tunedFrequency (frequency, knobValues[7]) / (float) sampleRate;

    // Silence at and above half the rate and for a zero (or NaN) frequency.
    if (! (target > 0.0f && target < 0.5f))
        target = 0.0f;

    const float step = (target - increment) / (float) n;

    for (int i = 0; i < n; ++i)
    {
        increment += step;
        out[i] += 0.5f * sineWave (phase);
        phase += increment;

        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    // The ramp lands on the target exactly, whatever the rounding on the way.
    increment = target;
}

} // namespace zanto
