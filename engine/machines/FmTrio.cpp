/*
 * Renders a three-operator FM voice at four times the track rate. Knobs, note and tuning become
 * phase increments, envelope settings and a modulation index, set as targets once per block;
 * chunks of up to 64 samples then work out phases, operator sines and the carrier in that order.
 * Phases, ramps and envelopes carry over from block to block. The gate is only reported, so
 * rendering does not stop by itself at a note-off.
 */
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

constexpr int kChunk = 64; // 4x samples whose sines are taken together
} // namespace

void FmTrio::prepare (double sampleRate, int maxBlockSize)
{
    oversampler.prepare (maxBlockSize);
    // The floor of 1 keeps the rate at 4 or more, so the division in targetIncrements() cannot be
    // by zero.
    rate = FmOversampler::kFactor * std::max (1.0, sampleRate);

    for (auto& envelope : envelopes)
        envelope.rate = rate;

    // This also zeroes the knobs, so knob values have to be set after prepare().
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
    // Increments are in cycles per 4x sample: 480 Hz at a rate of 192000 gives 0.0025. The
    // operators are multiples of this value, so TUNE and pitch changes move them together with the
    // carrier.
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

    // Needs the new frequency stored above. The modulation index is not jumped here, so it keeps
    // gliding through a note start.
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
    // Ramp lengths count 4x samples, so a glide spans the whole block.
    const auto m = static_cast<float> (numSamples);
    const auto target = targetIncrements();

    carrierIncrement.setTarget (target.carrier, m);
    modulationIndex.setTarget (fmToneIndex (knobValues[6]), m);

    for (int op = 0; op < kNumOperators; ++op)
    {
        operatorIncrements[op].setTarget (target.operators[op], m);
        envelopes[op].setUpFromKnob (knobValues[envelopeKnob (op)], m);
    }

    // Both ends of each glide are tested, since the increment travels between them during the
    // block. One answer then picks the loop for the whole block, which spares a test per sample.
    const bool smallSteps = fmSmallSteps (carrierIncrement.value, target.carrier)
                         && fmSmallSteps (operatorIncrements[0].value, target.operators[0])
                         && fmSmallSteps (operatorIncrements[1].value, target.operators[1])
                         && fmSmallSteps (operatorIncrements[2].value, target.operators[2]);

    if (smallSteps)
        renderChunks<true> (up, numSamples);
    else
        renderChunks<false> (up, numSamples);
}

template <bool smallSteps>
void FmTrio::renderChunks (float* up, int numSamples) noexcept
{
    // Locals, so the stores into the up-sampled buffer cannot alias the
    // state and everything stays in registers.
    FmOperator op[kNumOperators] = { operators[0], operators[1], operators[2] };
    FmEnvelope env[kNumOperators] = { envelopes[0], envelopes[1], envelopes[2] };
    FmRamp inc[kNumOperators] = { operatorIncrements[0], operatorIncrements[1], operatorIncrements[2] };
    FmRamp carrierInc = carrierIncrement, index = modulationIndex;
    float phase = carrierPhase;

    // No operator feeds back, so the sines do not depend on each other from
    // sample to sample: a chunk's phases and levels are worked out first (the
    // short recurrences), then its sines in loops without a carried value,
    // which run several samples per instruction.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        // The last chunk may be short: 200 samples run as 64, 64, 64 and 8.
        const int length = std::min (kChunk, numSamples - start);
        alignas (16) float phases[kNumOperators][kChunk], levels[kNumOperators][kChunk];
        alignas (16) float carrierPhases[kChunk], indexes[kChunk], outputs[kNumOperators][kChunk];
        alignas (16) float arguments[kChunk];

        for (int i = 0; i < length; ++i)
        {
            for (int k = 0; k < kNumOperators; ++k)
            {
                const float increment = inc[k].next();
                levels[k][i] = env[k].next();
                // The phase is stored before it advances, so the first sample after a note start
                // is taken at phase 0.
                phases[k][i] = op[k].phase;
                op[k].phase = fmAdvance<smallSteps> (op[k].phase, increment);
            }

            const float increment = carrierInc.next();
            indexes[i] = index.next();
            carrierPhases[i] = phase;
            phase = fmAdvance<smallSteps> (phase, increment);
        }

        for (int k = 0; k < kNumOperators; ++k)
        {
            fmSines (phases[k], outputs[k], length);
            for (int i = 0; i < length; ++i)
                outputs[k][i] *= levels[k][i];
            op[k].takeOutputs (outputs[k], length);
        }

        // fmSines() takes cycles, so the index scales the operator sum in cycles too: an index of
        // 0.5 and a sum of 1 shift the carrier by half a turn.
        for (int i = 0; i < length; ++i)
            arguments[i] = carrierPhases[i] + indexes[i] * (outputs[0][i] + outputs[1][i] + outputs[2][i]);

        float* chunkOut = up + start;
        fmSines (arguments, chunkOut, length);
        for (int i = 0; i < length; ++i)
            chunkOut[i] *= 0.5f;
    }

    // Without this write-back the next block would start again from the old phases, envelopes and
    // ramps.
    for (int k = 0; k < kNumOperators; ++k)
    {
        operators[k] = op[k];
        envelopes[k] = env[k];
        operatorIncrements[k] = inc[k];
    }

    carrierIncrement = carrierInc;
    modulationIndex = index;
    carrierPhase = phase;
}

} // namespace zanto
