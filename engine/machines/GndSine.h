#pragma once

#include "Machine.h"

namespace zanto
{

/** GND-SINE: a pure sine at half amplitude. Its increment glides linearly
    from the previous block's to the new one across each block, so pitch
    changes do not click; at or above half the sample rate it falls silent.
    A note restarts the phase at 0; a new frequency keeps it.

    Knobs: 7 TUNE (bipolar, up to a semitone each way); the others do
    nothing. Audio-thread calls never allocate. */
class GndSine final : public Machine
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { active = 0; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return active != 0; }

private:
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float phase = 0.0f;      // cycles, 0 <= phase < 1
    float increment = 0.0f;  // cycles per sample, where the last block ended
    float frequency = 0.0f;
    int active = 0;
};

} // namespace zanto
