/*
 * Compresses a stereo signal with one shared gain, so the balance between the channels is kept.
 * Knobs are turned into coefficients once per block; each sample then updates the detector,
 * derives a target gain and moves the current gain towards it. Detector and gain persist between
 * blocks.
 */
#include "FxComp.h"

#include "FxCommon.h"
#include "SwOsc.h"

#include <cmath>

namespace zanto
{
namespace
{
/** The per-sample coefficient of a one-pole follower with this time constant. */
float followerCoefficient (double seconds, double sampleRate) noexcept
{
    // For 0.5 ms at 48 kHz this is 1 - exp(-1/24), about 0.041 of the remaining distance per
    // sample.
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}
}

void FxComp::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void FxComp::reset()
{
    static constexpr float resetKnobs[8] = { 0, 0, 127, 127, 0, 0, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);

    gainState = 1.0f;
    detectorLevel = 0.0f;
    gate = false;
}

void FxComp::processEffect (const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    const float x0 = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    const float threshold = unitKnob (knobValues[2]);
    const float mix = unitKnob (knobValues[3]);
    const float x4 = unitKnob (knobValues[4]);
    const float x5 = unitKnob (knobValues[5]);
    const float x6 = unitKnob (knobValues[6]);
    const float dryGain = 1.0f - mix;

    const float ratio = std::pow (255.0f, x4);
    const float makeUp = std::pow (10.0f, x5 * 24.0f / 20.0f);
    const float attack = followerCoefficient (std::pow (200.0, (double) x0) * 0.0005, sampleRate);
    const float release = followerCoefficient (std::pow (100.0, (double) x1) * 0.05, sampleRate);
    // A coefficient of 1 makes the detector equal the current mean level.
    const float detector = knobValues[6] <= 0.0f ? 1.0f
                                                 : followerCoefficient ((double) x6 * 0.2 + 0.0005, sampleRate);
    const bool compressing = threshold > 0.0f;

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (int i = 0; i < n; ++i)
    {
        const float dryLeft = left[i];
        const float dryRight = right[i];

        detectorLevel += ((std::abs (dryRight) + std::abs (dryLeft)) * 0.5f - detectorLevel) * detector;

        const float level = detectorLevel;
        // With threshold 0.5, ratio 4 and level 0.9 the desired level is 0.6, a target gain of
        // about 0.67.
        const float desired = compressing && level > threshold ? (level - threshold) / ratio + threshold : level;
        // Near silence the division would be by almost zero, so the gain heads for unity instead.
        const float target = level > 1.0e-6f ? desired / level : 1.0f;
        // A falling gain uses the attack, a rising or steady one the release.
        gainState += (target - gainState) * (target < gainState ? attack : release);

        const float wetGain = gainState * makeUp;
        outLeft[i] = dryGain * dryLeft + mix * (wetGain * dryLeft);
        outRight[i] = dryGain * dryRight + mix * (wetGain * dryRight);
    }
}

} // namespace zanto
