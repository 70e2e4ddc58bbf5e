#include "FmTrio.h"

#include "SwOsc.h"

#include <algorithm>

namespace zanto
{
namespace
{
// Operator k reads its ratio from knob 2k and its envelope from knob 2k + 1.
constexpr int ratioKnob (int op) { return 2 * op; }
constexpr int envelopeKnob (int op) { return 2 * op + 1; }
} // namespace

void FmTrio::prepare (double sampleRate, int maxBlockSize)
{
    oversampler.prepare (maxBlockSize);
    rate = FmOversampler::kFactor * std::max (1.0, sampleRate);

    for (auto& envelope : envelopes)
        envelope.rate = rate;

    reset();
}

void FmTrio::reset()
{
    for (int op = 0; op < kNumOperators; ++op)
    {
        operators[op].clear();
        envelopes[op].clear();
        operatorIncrements[op].clear();
    }

    carrierIncrement.clear();
    modulationIndex.clear();
    carrierPhase = 0.0f;
    oversampler.reset();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

FmTrio::Increments FmTrio::targetIncrements() const noexcept
{
    const float f = fmSafeFrequency (tunedFrequency (frequency, knobValues[7])) / static_cast<float> (rate);
    Increments target { f, {} };

    for (int op = 0; op < kNumOperators; ++op)
        target.operators[op] = fmTableRatio (knobValues[ratioKnob (op)]) * f;

    return target;
}

void FmTrio::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
    carrierPhase = 0.0f;

    const auto target = targetIncrements();
    carrierIncrement.jumpTo (target.carrier);

    for (int op = 0; op < kNumOperators; ++op)
    {
        operators[op].phase = 0.0f;
        envelopes[op].startFromKnob (knobValues[envelopeKnob (op)]);
        operatorIncrements[op].jumpTo (target.operators[op]);
    }
}

void FmTrio::render (float* out, int n)
{
    oversampler.process (out, n, [this] (float* up, int numSamples) { renderOversampled (up, numSamples); });
}

void FmTrio::renderOversampled (float* up, int numSamples) noexcept
{
    const auto m = static_cast<float> (numSamples);
    const auto target = targetIncrements();

    carrierIncrement.setTarget (target.carrier, m);
    modulationIndex.setTarget (fmToneIndex (knobValues[6]), m);

    for (int op = 0; op < kNumOperators; ++op)
    {
        operatorIncrements[op].setTarget (target.operators[op], m);
        envelopes[op].setUpFromKnob (knobValues[envelopeKnob (op)], m);
    }

    // Locals, so the stores into the up-sampled buffer cannot alias the
    // state and everything stays in registers.
    FmOperator op1 = operators[0], op2 = operators[1], op3 = operators[2];
    FmEnvelope env1 = envelopes[0], env2 = envelopes[1], env3 = envelopes[2];
    FmRamp inc1 = operatorIncrements[0], inc2 = operatorIncrements[1], inc3 = operatorIncrements[2];
    FmRamp carrierInc = carrierIncrement, index = modulationIndex;
    float phase = carrierPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        const float y1 = op1.step (inc1.next(), env1.next());
        const float y2 = op2.step (inc2.next(), env2.next());
        const float y3 = op3.step (inc3.next(), env3.next());
        up[i] = fmCarrier (phase, carrierInc.next(), index.next() * (y1 + y2 + y3));
    }

    operators[0] = op1;
    operators[1] = op2;
    operators[2] = op3;
    envelopes[0] = env1;
    envelopes[1] = env2;
    envelopes[2] = env3;
    operatorIncrements[0] = inc1;
    operatorIncrements[1] = inc2;
    operatorIncrements[2] = inc3;
    carrierIncrement = carrierInc;
    modulationIndex = index;
    carrierPhase = phase;
}

} // namespace zanto
