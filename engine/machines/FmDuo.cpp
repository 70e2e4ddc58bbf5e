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

    // A ramp's rounding can overshoot its ends by a few units in the last
    // place, hence the margin below 0.75 where the feedback fade begins.
    const bool gentleFeedback = std::max (operator1Feedback.value, unitKnob (knobValues[3])) < 0.74f;

    if (smallSteps)
    {
        if (gentleFeedback)
            renderChunks<true, true> (up, numSamples);
        else
            renderChunks<true, false> (up, numSamples);
    }
    else
    {
        if (gentleFeedback)
            renderChunks<false, true> (up, numSamples);
        else
            renderChunks<false, false> (up, numSamples);
    }
}

template <bool smallSteps, bool gentleFeedback>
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

    // Operator 1 feeds back into its own sine, so its sines are taken one by
    // one, and each waits for the one before: that chain sets the pace. All
    // that does not depend on the sound (ramps, envelope, phases, operator
    // 2's sines) is worked out for a chunk beforehand, so the chain holds
    // only the arithmetic that must be on it; operator 2's self-modulation,
    // a shorter chain of its own, runs in the same loop in its shadow.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int length = std::min (kChunk, numSamples - start);
        alignas (16) float phases1[kChunk], levels1[kChunk], halfFeedbacks[kChunk], meanWeights[kChunk], lastWeights[kChunk];
        alignas (16) float phases2[kChunk], y2[kChunk], selfModulations[kChunk], selfScales[kChunk];
        alignas (16) float carrierPhases[kChunk], indexes[kChunk], arguments[kChunk];

        for (int i = 0; i < length; ++i)
        {
            phases1[i] = op1.phase;
            op1.phase = fmAdvance<smallSteps> (op1.phase, inc1.next());
            levels1[i] = env1.next();

            // FmOperator::stepFed's fed term, (1 - g) (y + yp) / 2 + g y, times
            // feedback / 2, regrouped without changing a bit: halving is
            // exact, so it moves onto the factors off the chain. Below a
            // feedback of 0.75 g is 0 and the term is feedback / 4 (y + yp).
            const float feedback = feedback1.next();
            if constexpr (gentleFeedback)
            {
                halfFeedbacks[i] = feedback * 0.5f * 0.5f;
            }
            else
            {
                const float g = feedback > 0.75f ? (feedback - 0.75f) * 4.0f : 0.0f;
                halfFeedbacks[i] = feedback * 0.5f;
                meanWeights[i] = (1.0f - g) * 0.5f;
                lastWeights[i] = g;
            }

            const float increment2 = inc2.next();
            y2[i] = level2.next();
            const float u = selfModulation2.next();
            selfModulations[i] = u;
            selfScales[i] = 1.0f / (u + 1.0f);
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

        float output1 = op1.output, previous1 = op1.previousOutput;
        float output2 = op2.output, previous2 = op2.previousOutput;

        for (int i = 0; i < length; ++i)
        {
            // The library sine, as in FmOperator::stepFed: a loop that
            // magnifies any difference in its last place.
            float fed;
            if constexpr (gentleFeedback)
                fed = halfFeedbacks[i] * (output1 + previous1);
            else
                fed = halfFeedbacks[i] * (meanWeights[i] * (output1 + previous1) + lastWeights[i] * output1);

            const float s1 = std::sin (6.283185307f * (phases1[i] + fed)) * levels1[i];
            previous1 = output1;
            output1 = s1;

            // FmOperator::takeSelfModulated, one step.
            float s2 = y2[i];
            const float u = selfModulations[i];
            if (u > 0.0f)
                s2 *= (u * output2 + 1.0f) * selfScales[i];
            previous2 = output2;
            output2 = s2;

            arguments[i] = carrierPhases[i] + indexes[i] * (s1 + s2);
        }

        op1.output = output1;
        op1.previousOutput = previous1;
        op2.output = output2;
        op2.previousOutput = previous2;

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
