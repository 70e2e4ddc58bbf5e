#pragma once

#include "FmOperator.h"
#include "FmOversampler.h"
#include "Machine.h"

namespace zanto
{

/** FM-TRIO: a sine carrier phase-modulated by three parallel operators,
    each with its own ratio and envelope, rendered at four times the track
    rate.

    Knobs: 0 1FRQ, 2 2FRQ, 4 3FRQ ratios of operators 1 to 3 (table);
    1 1ENV, 3 2ENV, 5 3ENV their envelopes; 6 TONE modulation index;
    7 TUNE (bipolar).

    Every knob change glides across one block; a note jumps the increments.
    Audio-thread calls never allocate. */
class FmTrio final : public Machine
{
public:
    FmTrio() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    static constexpr int kNumOperators = 3;

    struct Increments
    {
        float carrier;
        float operators[kNumOperators];
    };

    Increments targetIncrements() const noexcept;
    void renderOversampled (float* up, int numSamples) noexcept;
    template <bool smallSteps>
    void renderChunks (float* up, int numSamples) noexcept;

    FmOperator operators[kNumOperators];
    FmEnvelope envelopes[kNumOperators];
    FmRamp operatorIncrements[kNumOperators];
    FmRamp carrierIncrement, modulationIndex;
    float carrierPhase = 0.0f;
    FmOversampler oversampler;
    float knobValues[8] {};
    double rate = 48000.0; // 4x the track rate once prepared
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto
