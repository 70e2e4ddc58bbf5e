/*
 * Multiplies the input by a carrier whose phase runs on from block to block at the frequency held
 * in the base class. The knobs are read once a block, and both channels share each carrier sample.
 * The gate is not consulted, so modulation goes on after noteOff(), and reset() leaves the
 * frequency as it was.
 */
#include "FxRing.h"

#include "FxCommon.h"
#include "SwOsc.h"

#include <cmath>

namespace zanto
{

void FxRing::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void FxRing::reset()
{
    static constexpr float resetKnobs[8] = { 0, 127, 0, 64, 0, 0, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);

    carrierPhase = 0.0f;
    gate = false;
}

void FxRing::processEffect (const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    const float shape = unitKnob (knobValues[0]);
    const float depth = unitKnob (knobValues[1]);
    const float mix = unitKnob (knobValues[3]);
    const float dryGain = 1.0f - mix;

    // Whole cycles per sample change nothing; a frequency that is not a
    // finite positive number stops the carrier rather than poisoning the phase.
    float increment = (float) (frequency / sampleRate);
    // At 48 kHz, 72000 Hz gives 1.5 and folds to 0.5; NaN fails both comparisons and becomes 0.
    increment = increment > 0.0f && increment < 1.0e6f ? increment - std::floor (increment) : 0.0f;

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (int i = 0; i < n; ++i)
    {
        const float c = carrierPhase;
        const float sine = sineWave (c);
        const float triangle = std::abs (c - 0.5f) * 4.0f - 1.0f;
        const float carrier = sine + (triangle - sine) * shape;
        carrierPhase = wrapPhase (c + increment);

        // Crossfades from a constant 1 to the carrier: at depth 0.5 a carrier of -1 gives 0.
        const float modulation = carrier * depth + (1.0f - depth);
        const float dryLeft = left[i];
        const float dryRight = right[i];
        outLeft[i] = dryGain * dryLeft + mix * (dryLeft * modulation);
        outRight[i] = dryGain * dryRight + mix * (dryRight * modulation);
    }
}

} // namespace zanto
