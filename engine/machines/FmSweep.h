#pragma once

#include "FmOperator.h"
#include "FmOversampler.h"
#include "Machine.h"

namespace zanto
{

/** FM-SWEEP: a sine carrier phase-modulated by two operators with a fixed
    index, where operator 1's frequency sweeps down from up to eight times
    the note at each note start; rendered at four times the track rate.

    Knobs: 0 1FRQ operator 1 ratio (value / 8), 1 1FEN depth and speed of
    its frequency sweep, 2 1VOL its level (and above 64 its
    self-modulation), 3 1VEN a decaying level boost, 4 2FRQ operator 2
    ratio (2^((v - 64) / 16)), 5 2ENV its envelope, 6 2FB its feedback,
    7 TUNE (bipolar).

    Every knob change glides across one block; a note jumps the carrier
    increment and restarts the sweep and the boost. Audio-thread calls never
    allocate. */
class FmSweep final : public Machine
{
public:
    FmSweep() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    float targetCarrierIncrement() const noexcept;
    void renderOversampled (float* up, int numSamples) noexcept;
    template <bool smallSteps>
    void renderChunks (float* up, int numSamples) noexcept;

    FmOperator operator1, operator2;
    float carrierPhase = 0.0f;
    FmEnvelope frequencySweep; // operator 1's extra ratio, in units of 8
    FmEnvelope levelBoost;     // added to operator 1's level
    FmEnvelope envelope2;
    FmRamp carrierIncrement, operator1Ratio, operator2Ratio;
    FmRamp operator1Level, operator1SelfModulation, operator2Feedback;
    FmOversampler oversampler;
    float knobValues[8] {};
    double rate = 48000.0; // 4x the track rate once prepared
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto
