#include "FmDuo.h"

#include "SwOsc.h"

#include <algorithm>

namespace zanto
{
namespace
{
constexpr int kChunk = 64; // 4x samples whose sines are taken together
}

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

    const bool smallSteps = fmSmallSteps (carrierIncrement.value, target.carrier)
                         && fmSmallSteps (operator1Increment.value, target.operator1)
                         && fmSmallSteps (operator2Increment.value, target.operator2);

    if (smallSteps)
        renderChunks<true> (up, numSamples);
    else
        renderChunks<false> (up, numSamples);
}

template <bool smallSteps>
void FmDuo::renderChunks (float* up, int numSamples) noexcept
{
    // Locals, so the stores into the up-sampled buffer cannot alias the
    // state and everything stays in registers.
    FmOperator op1 = operator1, op2 = operator2;
    FmEnvelope env1 = envelope1;
    FmRamp carrierInc = carrierIncrement, inc1 = operator1Increment, inc2 = operator2Increment;
    FmRamp index = modulationIndex, feedback1 = operator1Feedback, level2 = operator2Level,
           selfModulation2 = operator2SelfModulation;
    float phase = carrierPhase;

    // Operator 1 feeds back into its own sine, so it steps sample by sample;
    // operator 2's and the carrier's sines depend on nothing from the sample
    // before, so a chunk of them is taken together after the recurrences.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        alignas (16) float y1[kChunk], phases2[kChunk], y2[kChunk], selfModulations[kChunk];
        alignas (16) float carrierPhases[kChunk], indexes[kChunk], arguments[kChunk];

        for (int i = 0; i < length; ++i)
        {
            y1[i] = op1.template stepFed<smallSteps> (inc1.next(), env1.next(), feedback1.next());

            const float increment2 = inc2.next();
            y2[i] = level2.next();
            selfModulations[i] = selfModulation2.next();
            phases2[i] = op2.phase;
            op2.phase = fmAdvance<smallSteps> (op2.phase, increment2);

            const float increment = carrierInc.next();
            indexes[i] = index.next();
            carrierPhases[i] = phase;
            phase = fmAdvance<smallSteps> (phase, increment);
        }

        fmSines (phases2, arguments, length);
        for (int i = 0; i < length; ++i)
            y2[i] *= arguments[i];
        op2.takeSelfModulated (y2, selfModulations, length);

        for (int i = 0; i < length; ++i)
            arguments[i] = carrierPhases[i] + indexes[i] * (y1[i] + y2[i]);

        float* chunkOut = up + start;
        fmSines (arguments, chunkOut, length);
        for (int i = 0; i < length; ++i)
            chunkOut[i] *= 0.5f;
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
