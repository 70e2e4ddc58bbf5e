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

namespace
{
/** What one chunk's feedback chain needs, worked out beforehand: all that
    does not depend on the sound. */
struct ChunkPlan
{
    alignas (16) float phases1[kChunk], levels1[kChunk], halfFeedbacks[kChunk], meanWeights[kChunk], lastWeights[kChunk];
    alignas (16) float y2[kChunk], selfModulations[kChunk], selfScales[kChunk];
    alignas (16) float carrierPhases[kChunk], indexes[kChunk], arguments[kChunk];
};
} // namespace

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

    // One sample of a chunk's plan: the ramps, the envelope, the phases and
    // operator 2's sine.
    const auto planSample = [&] (ChunkPlan& p, int i, bool takeSine2) noexcept
    {
        p.phases1[i] = op1.phase;
        op1.phase = fmAdvance<smallSteps> (op1.phase, inc1.next());
        p.levels1[i] = env1.next();

        // FmOperator::stepFed's fed term, (1 - g) (y + yp) / 2 + g y, times
        // feedback / 2, regrouped without changing a bit: halving is
        // exact, so it moves onto the factors off the chain. Below a
        // feedback of 0.75 g is 0 and the term is feedback / 4 (y + yp).
        const float feedback = feedback1.next();
        if constexpr (gentleFeedback)
        {
            p.halfFeedbacks[i] = feedback * 0.5f * 0.5f;
        }
        else
        {
            const float g = feedback > 0.75f ? (feedback - 0.75f) * 4.0f : 0.0f;
            p.halfFeedbacks[i] = feedback * 0.5f;
            p.meanWeights[i] = (1.0f - g) * 0.5f;
            p.lastWeights[i] = g;
        }

        const float increment2 = inc2.next();
        p.y2[i] = level2.next();
        const float u = selfModulation2.next();
        p.selfModulations[i] = u;
        p.selfScales[i] = 1.0f / (u + 1.0f);
        p.arguments[i] = op2.phase; // operator 2's phase until its sine is taken
        if (takeSine2)
            p.y2[i] *= fmSine (op2.phase);
        op2.phase = fmAdvance<smallSteps> (op2.phase, increment2);

        const float increment = carrierInc.next();
        p.indexes[i] = index.next();
        p.carrierPhases[i] = phase;
        phase = fmAdvance<smallSteps> (phase, increment);
    };

    float output1 = op1.output, previous1 = op1.previousOutput;
    float output2 = op2.output, previous2 = op2.previousOutput;

    // One step of the chain: operator 1 through its feedback, operator 2
    // through its self-modulation, and the carrier's argument.
    const auto chainStep = [&] (ChunkPlan& p, int i) noexcept
    {
        // The library sine, as in FmOperator::stepFed: a loop that
        // magnifies any difference in its last place.
        float fed;
        if constexpr (gentleFeedback)
            fed = p.halfFeedbacks[i] * (output1 + previous1);
        else
            fed = p.halfFeedbacks[i] * (p.meanWeights[i] * (output1 + previous1) + p.lastWeights[i] * output1);

        const float s1 = std::sin (6.283185307f * (p.phases1[i] + fed)) * p.levels1[i];
        previous1 = output1;
        output1 = s1;

        // FmOperator::takeSelfModulated, one step.
        float s2 = p.y2[i];
        const float u = p.selfModulations[i];
        if (u > 0.0f)
            s2 *= (u * output2 + 1.0f) * p.selfScales[i];
        previous2 = output2;
        output2 = s2;

        p.arguments[i] = p.carrierPhases[i] + p.indexes[i] * (s1 + s2);
    };

    // Operator 1's sines are taken one by one, each waiting for the one
    // before: that chain sets the pace, and leaves the processor idle
    // between its steps. So while one chunk's chain runs, the same loop
    // plans the next chunk and takes the carrier's sines of the one before,
    // which fill that idle time. Each value is worked out as by itself.
    ChunkPlan plans[2];
    const int numChunks = (numSamples + kChunk - 1) / kChunk;
    const auto lengthOf = [&] (int c) noexcept { return std::min (kChunk, numSamples - c * kChunk); };

    if (numChunks > 0)
    {
        auto& first = plans[0];
        const int length = lengthOf (0);
        for (int i = 0; i < length; ++i)
            planSample (first, i, false);

        alignas (16) float sines2[kChunk];
        fmSines (first.arguments, sines2, length);
        for (int i = 0; i < length; ++i)
            first.y2[i] *= sines2[i];
    }

    for (int c = 0; c < numChunks; ++c)
    {
        auto& current = plans[c & 1];
        auto& other = plans[(c + 1) & 1]; // the chunk before's arguments, then the next chunk's plan
        const int length = lengthOf (c);
        const int nextLength = c + 1 < numChunks ? lengthOf (c + 1) : 0;
        const bool carrierBefore = c > 0;
        float* before = carrierBefore ? up + (c - 1) * kChunk : nullptr;

        // Every chunk but the last is full: the chunk before is at least as
        // long as this one, and the next at most as long.
        for (int i = 0; i < length; ++i)
        {
            chainStep (current, i);

            if (carrierBefore)
                before[i] = fmSine (other.arguments[i]) * 0.5f;

            if (i < nextLength)
                planSample (other, i, true);
        }

        if (carrierBefore)
            for (int i = length; i < kChunk; ++i)
                before[i] = fmSine (other.arguments[i]) * 0.5f;
    }

    if (numChunks > 0)
    {
        const int c = numChunks - 1;
        float* last = up + c * kChunk;
        const int length = lengthOf (c);
        fmSines (plans[c & 1].arguments, last, length);
        for (int i = 0; i < length; ++i)
            last[i] *= 0.5f;
    }

    op1.output = output1;
    op1.previousOutput = previous1;
    op2.output = output2;
    op2.previousOutput = previous2;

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
