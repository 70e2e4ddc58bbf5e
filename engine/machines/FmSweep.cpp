#include "FmSweep.h"

#include "SwOsc.h"

#include <algorithm>

namespace zanto
{
namespace
{
constexpr float kSweepRange = 8.0f;      // the sweep adds up to 8 times the carrier frequency
constexpr float kCarrierIndex = 1.5f;    // fixed modulation index
constexpr int kChunk = 64;               // 4x samples whose sines are taken together

/** Time constant of the sweep and of the boost for a knob read as 0..1:
    0.4 s at 0 down to 0.02 s at 1. The base is the single-precision value
    just below 0.05. */
double sweepTimeConstant (float x) noexcept
{
    return std::pow (0.049999997f, x) * 0.4;
}
} // namespace

void FmSweep::prepare (double sampleRate, int maxBlockSize)
{
    oversampler.prepare (maxBlockSize);
    rate = FmOversampler::kFactor * std::max (1.0, sampleRate);
    frequencySweep.rate = rate;
    levelBoost.rate = rate;
    envelope2.rate = rate;
    reset();
}

void FmSweep::reset()
{
    operator1.clear();
    operator2.clear();
    carrierPhase = 0.0f;
    frequencySweep.clear();
    levelBoost.clear();
    envelope2.clear();

    for (auto* ramp : { &carrierIncrement, &operator1Ratio, &operator2Ratio, &operator1Level,
                        &operator1SelfModulation, &operator2Feedback })
        ramp->clear();

    oversampler.reset();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

float FmSweep::targetCarrierIncrement() const noexcept
{
    return fmSafeFrequency (tunedFrequency (frequency, knobValues[7])) / static_cast<float> (rate);
}

void FmSweep::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
    operator1.phase = 0.0f;
    operator2.phase = 0.0f;
    carrierPhase = 0.0f;

    const float depth = unitKnob (knobValues[1]);
    const float boost = unitKnob (knobValues[3]);
    frequencySweep.level = depth * depth;
    levelBoost.level = boost * boost;
    envelope2.startFromKnob (knobValues[5]);

    carrierIncrement.jumpTo (targetCarrierIncrement());
}

void FmSweep::render (float* out, int n)
{
    oversampler.process (out, n, [this] (float* up, int numSamples) { renderOversampled (up, numSamples); });
}

void FmSweep::renderOversampled (float* up, int numSamples) noexcept
{
    const auto m = static_cast<float> (numSamples);
    const float volume1 = knobValues[2];

    carrierIncrement.setTarget (targetCarrierIncrement(), m);
    operator1Ratio.setTarget (knobValues[0] / 8.0f, m);
    operator2Ratio.setTarget (std::pow (2.0f, (knobValues[4] - 64.0f) / 16.0f), m);
    operator1Level.setTarget (unitKnob (volume1), m);
    operator1SelfModulation.setTarget (std::max (0.0f, (volume1 - 64.0f) / 63.0f), m);
    operator2Feedback.setTarget (unitKnob (knobValues[6]), m);
    frequencySweep.setDecay (sweepTimeConstant (unitKnob (knobValues[1])));
    levelBoost.setDecay (sweepTimeConstant (unitKnob (knobValues[3])));
    envelope2.setUpFromKnob (knobValues[5], m);

    // Operator 1 steps by the carrier increment times up to 15.9 + 8.
    const float target = targetCarrierIncrement();
    const bool smallSteps = fmSmallSteps (carrierIncrement.value * 24.0f, target * 24.0f)
                         && fmSmallSteps (carrierIncrement.value * 16.0f, target * 16.0f);

    if (smallSteps)
        renderChunks<true> (up, numSamples);
    else
        renderChunks<false> (up, numSamples);
}

template <bool smallSteps>
void FmSweep::renderChunks (float* up, int numSamples) noexcept
{
    // Locals, so the stores into the up-sampled buffer cannot alias the
    // state and everything stays in registers.
    FmOperator op1 = operator1, op2 = operator2;
    FmEnvelope sweep = frequencySweep, boost = levelBoost, env2 = envelope2;
    FmRamp carrierInc = carrierIncrement, ratio1 = operator1Ratio, ratio2 = operator2Ratio;
    FmRamp level1 = operator1Level, selfModulation1 = operator1SelfModulation, feedback2 = operator2Feedback;
    float phase = carrierPhase;

    // Operator 2 feeds back into its own sine, so it steps sample by sample;
    // operator 1's and the carrier's sines depend on nothing from the sample
    // before, so a chunk of them is taken together after the recurrences.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        alignas (16) float phases1[kChunk], y1[kChunk], selfModulations[kChunk], y2[kChunk];
        alignas (16) float carrierPhases[kChunk], arguments[kChunk];

        for (int i = 0; i < length; ++i)
        {
            const float r1 = ratio1.next();
            const float sweepLevel = sweep.next();
            const float boostLevel = boost.next();
            const float increment = carrierInc.next();
            y1[i] = juce::jlimit (0.0f, 1.0f, boostLevel + level1.next());
            selfModulations[i] = selfModulation1.next();
            phases1[i] = op1.phase;
            op1.phase = fmAdvance<smallSteps> (op1.phase, increment * (r1 + kSweepRange * sweepLevel));

            const float l2 = env2.next();
            y2[i] = op2.template stepFed<smallSteps> (increment * ratio2.next(), l2, feedback2.next());

            carrierPhases[i] = phase;
            phase = fmAdvance<smallSteps> (phase, increment);
        }

        fmSines (phases1, arguments, length);
        for (int i = 0; i < length; ++i)
            y1[i] *= arguments[i];
        op1.takeSelfModulated (y1, selfModulations, length);

        for (int i = 0; i < length; ++i)
            arguments[i] = carrierPhases[i] + kCarrierIndex * (y1[i] + y2[i]);

        float* chunkOut = up + start;
        fmSines (arguments, chunkOut, length);
        for (int i = 0; i < length; ++i)
            chunkOut[i] *= 0.5f;
    }

    operator1 = op1;
    operator2 = op2;
    frequencySweep = sweep;
    levelBoost = boost;
    envelope2 = env2;
    carrierIncrement = carrierInc;
    operator1Ratio = ratio1;
    operator2Ratio = ratio2;
    operator1Level = level1;
    operator1SelfModulation = selfModulation1;
    operator2Feedback = feedback2;
    carrierPhase = phase;
}

} // namespace zanto
