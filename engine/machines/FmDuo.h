#pragma once

#include "FmOperator.h"
#include "FmOversampler.h"
#include "Machine.h"

namespace zanto
{

/** FM-DUO: a sine carrier phase-modulated by two operators, rendered at four
    times the track rate.

    Knobs: 0 1FRQ ratio of operator 1 (table), 1 1FIN its fine tune (up to
    50 cents each way, bipolar), 2 1ENV its envelope, 3 1FB its feedback,
    4 2FRQ ratio of operator 2 (table), 5 2VOL its level (and above 64 its
    self-modulation), 6 TONE modulation index, 7 TUNE (bipolar).

    Every knob change glides across one block; a note jumps the increments.
    Audio-thread calls never allocate. */
class FmDuo final : public Machine
{
public:
    FmDuo() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    struct Increments
    {
        float carrier, operator1, operator2;
    };

    Increments targetIncrements() const noexcept;
    void renderOversampled (float* up, int numSamples) noexcept;
    template <bool smallSteps, bool gentleFeedback>
    void renderChunks (float* up, int numSamples) noexcept;

    FmOperator operator1, operator2;
    float carrierPhase = 0.0f;
    FmEnvelope envelope1;
    FmRamp carrierIncrement, operator1Increment, operator2Increment;
    FmRamp modulationIndex, operator1Feedback, operator2Level, operator2SelfModulation;
    FmOversampler oversampler;
    float knobValues[8] {};
    double rate = 48000.0; // 4x the track rate once prepared
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto
