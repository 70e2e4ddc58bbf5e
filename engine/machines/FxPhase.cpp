/*
 * Filters each channel through a chain of first-order all-passes with feedback and blends the
 * result with the dry input. processEffect() reads the knobs once a block, then for each interval
 * of up to 16 samples sets both coefficients from one LFO reading before running process() on
 * every sample. Filter states, last wet values and LFO phase carry over between blocks.
 */
#include "FxPhase.h"

#include "FxCommon.h"
#include "SwOsc.h"

#include <algorithm>
#include <cmath>

namespace zanto
{

float FxPhase::Channel::process (float x) noexcept
{
    const float a = coefficient;

    for (auto& z : states)
    {
        // Unity gain at every frequency, only the phase moves; z must be updated before x is
        // overwritten, as it needs this stage's input.
        const float y = a * x + z;
        z = x - a * y;
        x = y;
    }

    feedback = x;
    return x;
}

void FxPhase::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void FxPhase::reset()
{
    static constexpr float resetKnobs[8] = { 64, 0, 0, 64, 0, 64, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);

    leftChannel = Channel();
    rightChannel = Channel();
    lfoPhase = 0.0f;
    gate = false;
}

void FxPhase::processEffect (const float* inLeft, const float* inRight,
                             float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    const float x0 = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    const float x2 = unitKnob (knobValues[2]);
    const float mix = unitKnob (knobValues[3]);
    const float x4 = unitKnob (knobValues[4]);
    const float x5 = unitKnob (knobValues[5]);
    const float dryGain = 1.0f - mix;

    lfoIncrement = (6.0f * x2 * x2 + 0.02f) / (float) sampleRate;
    // The all-pass chain has unity gain, so a loop gain of at most 0.9 lets the feedback die away.
    const float feedbackGain = x4 * 0.9f;
    const float centre = x0 * 0.85f + 0.05f;
    const float rightSwing = 1.0f - 2.0f * x5;

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (auto* channel : { &leftChannel, &rightChannel })
    {
        for (auto& z : channel->states)
            z = flushTiny (z);
        channel->feedback = flushTiny (channel->feedback);
    }

    for (int start = 0; start < n; start += kCoefficientInterval)
    {
        const int end = std::min (n, start + kCoefficientInterval);

        // The LFO runs every sample but is read only where the coefficients move.
        lfoPhase = wrapPhase (lfoPhase + lfoIncrement);
        const float swing = sineWave (lfoPhase) * x1 * 0.45f;
        // The stages are stable only below 1: with x0 and x1 at 1, the sine's crest asks for 0.9 +
        // 0.45 = 1.35 and gets 0.98.
        leftChannel.coefficient = limitTo (centre + swing, 0.02f, 0.98f);
        rightChannel.coefficient = limitTo (centre + rightSwing * swing, 0.02f, 0.98f);

        // Keeps the LFO at one step per sample even in a short last interval: 40 samples run as
        // 16, 16 and 8.
        for (int i = start + 1; i < end; ++i)
            lfoPhase = wrapPhase (lfoPhase + lfoIncrement);

        for (int i = start; i < end; ++i)
        {
            const float dryLeft = left[i];
            const float dryRight = right[i];
            const float wetLeft = leftChannel.process (dryLeft + feedbackGain * leftChannel.feedback);
            const float wetRight = rightChannel.process (dryRight + feedbackGain * rightChannel.feedback);

            outLeft[i] = dryGain * dryLeft + mix * wetLeft;
            outRight[i] = dryGain * dryRight + mix * wetRight;
        }
    }
}

} // namespace zanto
