#pragma once

#include "Machine.h"

namespace zanto
{

/** FX-PASS: hands the FX source through with the input gain of INP (knob 7)
    only, so the source runs through this track's own envelope, filter,
    EQ, delay, pan and level. The other seven knobs do nothing.

    Audio-thread calls never allocate. */
class FxPass final : public Machine
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void setParam (int knob, float value) override { storeKnobValue (knobValues, knob, value); }
    void noteOn (float, float) override { gate = true; }
    void noteOff() override { gate = false; }
    void setFrequency (float) override {}
    void render (float*, int) override {}
    bool isActive() const override { return gate; }
    bool isEffect() const override { return true; }

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    float knobValues[8] {};
    bool gate = false;
};

} // namespace zanto
