#pragma once

#include "Machine.h"
#include "SwOsc.h"

namespace zanto
{

/** SW-RAMP: a main saw, two detuned saw pairs and three sub-oscillators
    (a square an octave down, sines one and two octaves down).

    Knobs: 0 UNIL level of the detuned pairs, 1 UNIW their spread (up to an
    octave), 2 UNIX level of the outer pair relative to UNIL, 3 unused,
    4 SUBX square sub, 5 SUB1 and 6 SUB2 sine subs, 7 TUNE (bipolar).

    The oscillators run freely: a note only sets the frequency, and only
    reset() zeroes the phases. Audio-thread calls never allocate. */
class SwSaw final : public Machine
{
public:
    SwSaw() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    static constexpr int kNumOscillators = 8;

    SwOsc oscillators[kNumOscillators] {};
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    bool gate = false;
};

} // namespace zanto
