#include "FmDuo.h"

#include "SwOsc.h"

#include <algorithm>

namespace zanto
{

void FmDuo::prepare (double sampleRate, int maxBlockSize)
{
    oversampler.prepare (maxBlockSize);
    rate = FmOversampler::kFactor * std::max (1.0, sampleRate);
    envelope1.rate = rate;
    reset();
}

void FmDuo::reset()
{
    operator1.clear();
    operator2.clear();
    carrierPhase = 0.0f;
    envelope1.clear();

    for (auto* ramp : { &carrierIncrement, &operator1Increment, &operator2Increment, &modulationIndex,
                        &operator1Feedback, &operator2Level, &operator2SelfModulation })
        ramp->clear();

    oversampler.reset();

    for (auto& k : knobValues)
        k = 0.0f;

    knobValues[1] = 64.0f; // 1FIN centre
    knobValues[7] = 64.0f; // TUNE centre
    frequency = 0.0f;
    gate = false;
}

FmDuo::Increments FmDuo::targetIncrements() const noexcept
{
    const float f = fmSafeFrequency (tunedFrequency (frequency, knobValues[7])) / static_cast<float> (rate);
    const float fine = std::pow (2.0f, bipolarKnob (knobValues[1]) * 50.0f / 1200.0f);

    return { f,
             fmTableRatio (knobValues[0]) * f * fine,
             fmTableRatio (knobValues[4]) * f };
}

void FmDuo::noteOn (float frequencyHz, float)
{
    frequency = frequencyHz;
    gate = true;
    operator1.phase = 0.0f;
    operator2.phase = 0.0f;
    carrierPhase = 0.0f;
    envelope1.startFromKnob (knobValues[2]);

    const auto target = targetIncrements();
    carrierIncrement.jumpTo (target.carrier);
    operator1Increment.jumpTo (target.operator1);
    operator2Increment.jumpTo (target.operator2);
}

void FmDuo::render (float* out, int n)
{
    oversampler.process (out, n, [this] (float* up, int numSamples) { renderOversampled (up, numSamples); });
}

void FmDuo::renderOversampled (float* up, int numSamples) noexcept
{
    const auto m = static_cast<float> (numSamples);
    const auto target = targetIncrements();
    const float volume2 = knobValues[5];

    carrierIncrement.setTarget (target.carrier, m);
    operator1Increment.setTarget (target.operator1, m);
    operator2Increment.setTarget (target.operator2, m);
    modulationIndex.setTarget (fmToneIndex (knobValues[6]), m);
    operator1Feedback.setTarget (unitKnob (knobValues[3]), m);
    operator2Level.setTarget (unitKnob (volume2), m);
    operator2SelfModulation.setTarget (std::max (0.0f, (volume2 - 64.0f) / 63.0f), m);
    envelope1.setUpFromKnob (knobValues[2], m);

    // Locals, so the stores into the up-sampled buffer cannot alias the
    // state and everything stays in registers.
    FmOperator op1 = operator1, op2 = operator2;
    FmEnvelope env1 = envelope1;
    FmRamp carrierInc = carrierIncrement, inc1 = operator1Increment, inc2 = operator2Increment;
    FmRamp index = modulationIndex, feedback1 = operator1Feedback, level2 = operator2Level,
           selfModulation2 = operator2SelfModulation;
    float phase = carrierPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        const float y1 = op1.step (inc1.next(), env1.next(), feedback1.next(), 0.0f);
        const float y2 = op2.step (inc2.next(), level2.next(), 0.0f, selfModulation2.next());
        up[i] = fmCarrier (phase, carrierInc.next(), index.next() * (y1 + y2));
    }

    operator1 = op1;
    operator2 = op2;
    envelope1 = env1;
    carrierIncrement = carrierInc;
    operator1Increment = inc1;
    operator2Increment = inc2;
    modulationIndex = index;
    operator1Feedback = feedback1;
    operator2Level = level2;
    operator2SelfModulation = selfModulation2;
    carrierPhase = phase;
}

} // namespace zanto
