#include "FxVerb.h"

#include "FxCommon.h"
#include "SwOsc.h"

#include <cmath>

namespace zanto
{
namespace
{
constexpr float kFilterDamping = 1.414f;  // 1/Q of both tone filters
constexpr float kShortestGate = 0.02f;    // seconds, GATE 0
constexpr float kGateRange = 1.2f;        // seconds added by GATE up to 126
constexpr float kOpenGate = 1.0e9f;       // seconds: GATE 127 never closes
}

void FxVerb::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    gateSmoothing = (float) (1.0 - std::pow (0.9992, 48000.0 / sampleRate));
    tank.prepare (sampleRate);
    reset();
}

void FxVerb::reset()
{
    static constexpr float resetKnobs[8] = { 0, 0, 127, 64, 0, 127, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);

    tank.clear();

    for (auto* f : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight })
        f->reset();

    gateLevel = 1.0f;
    noteTimer = 0.0f;
    gate = false;
}

void FxVerb::noteOn (float frequencyHz, float velocity)
{
    FxMachineBase::noteOn (frequencyHz, velocity);
    gateLevel = 1.0f;
    noteTimer = 0.0f;
}

void FxVerb::processEffect (const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    const float x0 = unitKnob (knobValues[0]);
    const float x1 = unitKnob (knobValues[1]);
    const float x2 = unitKnob (knobValues[2]);
    const float mix = unitKnob (knobValues[3]);
    const float dryGain = 1.0f - mix;

    const float feedback = (1.0f - 0.25f * x1) * (0.78f * x0 + 0.2f);
    const float damping = 0.9f - 0.85f * x1;
    const float gateTime = knobValues[2] >= 127.0f ? kOpenGate : x2 * kGateRange + kShortestGate;

    const float nyquistLimit = (float) (0.49 * sampleRate);
    const float highPassHz = std::min (20.0f * std::pow (2.0f, knobValues[4] / 12.0f), nyquistLimit);
    const float lowPassHz = std::min (200.0f * std::pow (2.0f, knobValues[5] / 16.0f), nyquistLimit);

    highPassLeft.setCutoff (highPassHz, kFilterDamping, sampleRate);
    highPassRight.setCutoff (highPassHz, kFilterDamping, sampleRate);
    lowPassLeft.setCutoff (lowPassHz, kFilterDamping, sampleRate);
    lowPassRight.setCutoff (lowPassHz, kFilterDamping, sampleRate);

    for (auto* f : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight })
        f->flushTinyState (kTinyState);

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);
    const float secondsPerSample = (float) (1.0 / sampleRate);

    // The gate, the tank and the tone filters stay in locals for the block:
    // the output pointers could alias the members, which would force a
    // store and a reload of every state each sample.
    float timer = noteTimer, level = gateLevel;
    const float smoothing = gateSmoothing;
    ReverbTank::Runner tankRunner (tank);
    SvfStage highLeft = highPassLeft, highRight = highPassRight, lowLeft = lowPassLeft, lowRight = lowPassRight;

    for (int i = 0; i < n; ++i)
    {
        const float dryLeft = left[i];
        const float dryRight = right[i];
        const auto t = tankRunner.process ((dryLeft + dryRight) * 0.5f, damping, feedback);

        timer += secondsPerSample;
        const float target = timer <= gateTime ? 1.0f : 0.0f;
        level += (target - level) * smoothing;

        // A closed gate approaches 0 for ever; stop it before it reaches
        // denormals, which cost a hundred cycles a multiply without FTZ.
        if (level < 1.0e-15f)
            level = 0.0f;

        const float wetLeft = lowLeft.lowPass (highLeft.highPass ((t[0] + t[2]) * 0.5f * level));
        const float wetRight = lowRight.lowPass (highRight.highPass ((t[1] + t[3]) * 0.5f * level));

        outLeft[i] = dryGain * dryLeft + mix * wetLeft;
        outRight[i] = dryGain * dryRight + mix * wetRight;
    }

    tankRunner.finish();
    highPassLeft = highLeft;
    highPassRight = highRight;
    lowPassLeft = lowLeft;
    lowPassRight = lowRight;
    noteTimer = timer;
    gateLevel = level;
}

} // namespace zanto
