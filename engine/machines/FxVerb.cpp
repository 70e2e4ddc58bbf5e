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

/** Four state-variable stages side by side: lanes 0 and 1 high-passes, 2 and
    3 low-passes, each lane with the arithmetic of SvfStage in its order. */
struct ToneLanes
{
    using Lanes = float __attribute__ ((vector_size (16)));
    using Mask = int __attribute__ ((vector_size (16)));

    ToneLanes (const SvfStage& s0, const SvfStage& s1, const SvfStage& s2, const SvfStage& s3) noexcept
        : ic1eq { s0.ic1eq, s1.ic1eq, s2.ic1eq, s3.ic1eq }, ic2eq { s0.ic2eq, s1.ic2eq, s2.ic2eq, s3.ic2eq },
          a1 { s0.a1, s1.a1, s2.a1, s3.a1 }, a2 { s0.a2, s1.a2, s2.a2, s3.a2 }, a3 { s0.a3, s1.a3, s2.a3, s3.a3 },
          k { s0.k, s1.k, s2.k, s3.k }
    {
    }

    Lanes step (Lanes x) noexcept
    {
        const Lanes d = x - ic2eq;
        const Lanes y1 = a1 * ic1eq + a2 * d;
        const Lanes y2 = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * y1 - ic1eq;
        ic2eq = 2.0f * y2 - ic2eq;

        const Lanes high = x - k * y1 - y2;
        return highLanes ? high : y2;
    }

    void finish (SvfStage& s0, SvfStage& s1, SvfStage& s2, SvfStage& s3) const noexcept
    {
        SvfStage* stages[4] = { &s0, &s1, &s2, &s3 };
        for (int i = 0; i < 4; ++i)
        {
            stages[i]->ic1eq = ic1eq[i];
            stages[i]->ic2eq = ic2eq[i];
        }
    }

    static constexpr Mask highLanes { -1, -1, 0, 0 };
    Lanes ic1eq, ic2eq, a1, a2, a3, k;
};
}

void FxVerb::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    toneCurrent = false;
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

    // The tone filters keep their coefficients while HP and LP stay put.
    if (! (toneCurrent && knobValues[4] == toneHighPassKnob && knobValues[5] == toneLowPassKnob))
    {
        toneCurrent = true;
        toneHighPassKnob = knobValues[4];
        toneLowPassKnob = knobValues[5];

        const float nyquistLimit = (float) (0.49 * sampleRate);
        const float highPassHz = std::min (20.0f * std::pow (2.0f, knobValues[4] / 12.0f), nyquistLimit);
        const float lowPassHz = std::min (200.0f * std::pow (2.0f, knobValues[5] / 16.0f), nyquistLimit);

        highPassLeft.setCutoff (highPassHz, kFilterDamping, sampleRate);
        highPassRight.setCutoff (highPassHz, kFilterDamping, sampleRate);
        lowPassLeft.setCutoff (lowPassHz, kFilterDamping, sampleRate);
        lowPassRight.setCutoff (lowPassHz, kFilterDamping, sampleRate);
    }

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

    // The wet signal of one sample, gated, before the tone filters.
    const auto nextWet = [&] (float dryLeft, float dryRight, float& wetLeft, float& wetRight)
    {
        const auto t = tankRunner.process ((dryLeft + dryRight) * 0.5f, damping, feedback);

        timer += secondsPerSample;
        const float target = timer <= gateTime ? 1.0f : 0.0f;
        level += (target - level) * smoothing;

        // A closed gate approaches 0 for ever; stop it before it reaches
        // denormals, which cost a hundred cycles a multiply without FTZ.
        if (level < 1.0e-15f)
            level = 0.0f;

        wetLeft = (t[0] + t[2]) * 0.5f * level;
        wetRight = (t[1] + t[3]) * 0.5f * level;
    };

    // The four tone filters run as the lanes of one vector, the low-passes
    // a sample behind the high-passes that feed them: sample i goes through
    // the high-passes while sample i - 1 goes through the low-passes. Each
    // lane does what its stage did alone, so the sound is the same to the
    // bit. The first sample enters the high-passes alone and the last one
    // leaves the low-passes alone.
    float dryLeft = left[0], dryRight = right[0], wetLeft, wetRight;
    nextWet (dryLeft, dryRight, wetLeft, wetRight);
    float highLeft = highPassLeft.highPass (wetLeft);
    float highRight = highPassRight.highPass (wetRight);

    ToneLanes tone (highPassLeft, highPassRight, lowPassLeft, lowPassRight);

    for (int i = 1; i < n; ++i)
    {
        const float nextDryLeft = left[i];
        const float nextDryRight = right[i];
        nextWet (nextDryLeft, nextDryRight, wetLeft, wetRight);

        const auto y = tone.step (ToneLanes::Lanes { wetLeft, wetRight, highLeft, highRight });
        outLeft[i - 1] = dryGain * dryLeft + mix * y[2];
        outRight[i - 1] = dryGain * dryRight + mix * y[3];

        highLeft = y[0];
        highRight = y[1];
        dryLeft = nextDryLeft;
        dryRight = nextDryRight;
    }

    tone.finish (highPassLeft, highPassRight, lowPassLeft, lowPassRight);
    outLeft[n - 1] = dryGain * dryLeft + mix * lowPassLeft.lowPass (highLeft);
    outRight[n - 1] = dryGain * dryRight + mix * lowPassRight.lowPass (highRight);

    tankRunner.finish();
    noteTimer = timer;
    gateLevel = level;
}

} // namespace zanto
