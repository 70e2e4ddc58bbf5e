/*
 * Mixes each channel with a short, swept copy of itself that is also fed back into its delay line.
 * Block-rate settings come from the knobs, while the LFO phase, both lines and the last wet
 * samples carry over between blocks. Each sample writes the lines before reading them, so the
 * feedback it adds is the previous sample's output of the line.
 */
#include "FxFlange.h"

#include "SwOsc.h"

#include <cmath>

namespace zanto
{

int FxFlange::lineLength (double rate) noexcept
{
    // The longest delay is the base delay at DEL 127 plus the full DEP swing
    // (747.8 samples at 48 kHz); four samples more leave room for the
    // interpolation and the float rounding of the per-block settings.
    const double longest = (double) (kDelayRangeSeconds + kBaseDelaySeconds) * rate * (1.0 + (double) kDepthRatio);
    return 4 + (int) std::ceil (longest);
}

void FxFlange::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    leftLine.allocate (lineLength (sampleRate));
    rightLine.allocate (lineLength (sampleRate));
    reset();
}

void FxFlange::reset()
{
    static constexpr float resetKnobs[8] = { 0, 0, 0, 64, 0, 64, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);

    leftLine.clear();
    rightLine.clear();
    lfoPhase = 0.0f;
    feedbackLeft = 0.0f;
    feedbackRight = 0.0f;
    gate = false;
}

void FxFlange::processEffect (const float* inLeft, const float* inRight,
                              float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    if (leftLine.length == 0) // not prepared: nothing to delay with
    {
        FxMachineBase::processEffect (inLeft, inRight, outLeft, outRight, n);
        return;
    }

    const float sr = (float) sampleRate;
    const float x0 = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    const float x2 = unitKnob (knobValues[2]);
    const float mix = unitKnob (knobValues[3]);
    const float x4 = unitKnob (knobValues[4]);
    const float x5 = unitKnob (knobValues[5]);
    const float dryGain = 1.0f - mix;

    const float baseDelay = (x0 * kDelayRangeSeconds + kBaseDelaySeconds) * sr;
    const float depth = x1 * baseDelay * kDepthRatio;
    // Runs from 1 through 0 to -1: the right channel sweeps with the left, stands still at the
    // middle, or mirrors it.
    const float rightSwing = 1.0f - 2.0f * x5;
    // Squaring gives slow speeds more of the knob's travel: x2 = 0.5 yields 1.27 Hz, full travel
    // 5.02 Hz.
    lfoIncrement = (5.0f * x2 * x2 + 0.02f) / sr;
    const float feedbackGain = x4 * 0.9f;

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (int i = 0; i < n; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoIncrement);
        const float swing = sineWave (lfoPhase) * depth;

        const float dryLeft = left[i];
        const float dryRight = right[i];
        leftLine.write (dryLeft + feedbackGain * feedbackLeft);
        rightLine.write (dryRight + feedbackGain * feedbackRight);

        // Flushed, so silence empties the lines to exact zeros.
        feedbackLeft = flushTiny (leftLine.read (std::max (1.0f, baseDelay + swing)));
        // A delay below 1 would interpolate between the newest sample and the oldest one at the
        // write position, hence the floor.
        feedbackRight = flushTiny (rightLine.read (std::max (1.0f, baseDelay + rightSwing * swing)));

        // The stored value is the wet signal before the feedback gain, so FB does not scale this
        // tap directly.
        outLeft[i] = dryGain * dryLeft + mix * feedbackLeft;
        outRight[i] = dryGain * dryRight + mix * feedbackRight;
    }
}

} // namespace zanto
