#pragma once

#include "Machine.h"
#include "ReverbTank.h"
#include "../SvfStage.h"

namespace zanto
{

/** FX-VERB: a gated reverb on the FX source. The source (summed to mono)
    feeds the same four-line tank as the ZO-RUZUR kit reverb; its taps pass
    a gate that closes a set time after each note of this track, then a
    high-pass and a low-pass per channel, and MIX blends them with the dry
    input. The tank keeps running while the gate is shut, so the next note
    re-opens onto the running tail.

    Knobs: 0 DEC, 1 DAMP, 2 GATE (127 never closes), 3 MIX, 4 HP, 5 LP,
    6 unused, 7 INP.

    prepare() sizes the tank (message thread); processEffect() never
    allocates. */
class FxVerb final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void noteOn (float frequencyHz, float velocity) override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    float gateSmoothing = 0.0008f; // per sample; about 26 ms at 48 kHz
    ReverbTank tank;
    SvfStage highPassLeft, highPassRight, lowPassLeft, lowPassRight;
    float gateLevel = 1.0f;
    float noteTimer = 0.0f; // seconds since the last note
    float toneHighPassKnob = 0.0f, toneLowPassKnob = 0.0f; // HP and LP the tone filters were set from
    bool toneCurrent = false; // false until the first block at this rate
};

} // namespace zanto
