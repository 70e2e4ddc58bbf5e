#pragma once

#include "Machine.h"
#include "SwOsc.h"

namespace zanto
{

/** SW-PWM: a main pulse, a detuned pulse pair and two sine sub-oscillators,
    all three pulses sharing one duty per block.

    Knobs: 0 UNIL level of the detuned pair, 1 UNIW its spread, 2 SUB1 and
    3 SUB2 sine subs an octave and two down, 4 PW (bipolar, duty 0.03..0.963),
    5 PWAD rate of the pulse-width LFO (0 off, up to 2 Hz; when running it
    replaces PW), 6 PWRS restart the LFO at each note, 7 TUNE (bipolar).

    Audio-thread calls never allocate. */
class SwPulse final : public Machine
{
public:
    SwPulse() = default;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float frequencyHz, float velocity) override;
    void noteOff() override { gate = false; }
    void setFrequency (float frequencyHz) override { frequency = frequencyHz; }
    void render (float* out, int n) override;
    bool isActive() const override { return gate; }

private:
    static constexpr int kNumOscillators = 5;

    SwOsc oscillators[kNumOscillators] {};
    float knobValues[8] {};
    double sampleRate = 48000.0;
    float frequency = 0.0f;
    float pulseWidthLfoPhase = 0.0f; // 0..1, a rising ramp
    bool gate = false;
};

} // namespace zanto
