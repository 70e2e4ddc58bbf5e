/*
 * Thickens a stereo signal with modulated delay taps. For each sample the LFO advances, the input
 * plus the previous sample's filtered feedback enters the lines, the taps are read and averaged,
 * and the average goes both to the output and into the feedback filter. The lines must be
 * allocated by prepare() before there is any delay.
 */
#include "FxDouble.h"

#include "SwOsc.h"

#include <cmath>

namespace zanto
{

void FxDouble::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    // The single-precision 0.05 taken as a double: 2403 samples at 48 kHz.
    // The deepest swing asks 32 ms x 1.45, well inside.
    const int length = 4 + (int) (sampleRate * (double) kLineSeconds);
    leftLine.allocate (length);
    rightLine.allocate (length);
    reset();
}

void FxDouble::reset()
{
    static constexpr float resetKnobs[8] = { 0, 0, 0, 64, 0, 64, 127, 64 };
    loadKnobValues (knobValues, resetKnobs);

    leftLine.clear();
    rightLine.clear();
    lfoPhase = 0.0f;
    feedbackLeft = 0.0f;
    feedbackRight = 0.0f;
    gate = false;
}

void FxDouble::processEffect (const float* inLeft, const float* inRight,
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

    const float baseDelay = (x0 * 0.03f + 0.002f) * sr;
    // The swing is at most 45 % of the base delay, so with a sine within -1..1 no tap comes nearer
    // than 0.55 times that delay.
    const float depth = x1 * baseDelay * 0.45f;
    lfoIncrement = (7.0f * x2 * x2 + 0.03f) / sr;
    const float feedbackGain = x4 * 0.85f;
    const float width = 0.2f + 0.8f * x5;
    // The cutoff doubles every 18 knob steps: 200 Hz at 0, 400 Hz at 18, 1600 Hz at 54.
    const float lowPassHz = 200.0f * std::pow (2.0f, knobValues[6] / 18.0f);
    const float feedbackSmoothing = 1.0f - (float) std::exp (-2.0 * M_PI * lowPassHz / sampleRate);

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (int i = 0; i < n; ++i)
    {
        lfoPhase = wrapPhase (lfoPhase + lfoIncrement);
        const float s = sineWave (lfoPhase);

        const float dryLeft = left[i];
        const float dryRight = right[i];
        leftLine.write (feedbackGain * feedbackLeft + dryLeft);
        rightLine.write (feedbackGain * feedbackRight + dryRight);

        // Taps 2 and 3 share the factor -0.5, so each is read once and counted twice.
        const float m0 = s * depth;
        const float m1 = -0.5f * s * depth;
        // The three factors sum to zero, so the mean delay stays at the base. With base 480, depth
        // 100 and s = 1, the left taps lie at 580 and twice at 430; at full width the right ones
        // lie at 380 and twice at 530.
        const float wetLeft = (leftLine.read (baseDelay + m0) + 2.0f * leftLine.read (baseDelay + m1)) * (1.0f / 3.0f);
        const float wetRight = (rightLine.read (baseDelay - width * m0) + 2.0f * rightLine.read (baseDelay - width * m1)) * (1.0f / 3.0f);

        // Only the feedback path is filtered; the outputs take the unfiltered wet signal.
        feedbackLeft += (wetLeft - feedbackLeft) * feedbackSmoothing;
        feedbackRight += (wetRight - feedbackRight) * feedbackSmoothing;

        outLeft[i] = dryGain * dryLeft + mix * wetLeft;
        outRight[i] = dryGain * dryRight + mix * wetRight;
    }
}

} // namespace zanto
