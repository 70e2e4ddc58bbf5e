#pragma once

#include "FxCommon.h"
#include "Machine.h"

namespace zanto
{

/** FX-DOUBLE: a three-tap chorus. One sine LFO swings three taps of each
    channel's delay line a third of a cycle apart (factors 1, -0.5, -0.5);
    the right channel's swing is scaled by WID, so the two sides move
    differently. The wet signal feeds back through a one-pole low-pass.

    Knobs: 0 DEL (2..32 ms), 1 DEP, 2 SPD (0.03..7 Hz), 3 MIX, 4 FB, 5 WID,
    6 LP (feedback tone), 7 INP.

    prepare() sizes the lines (message thread); processEffect() never
    allocates. */
class FxDouble final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    static constexpr float kLineSeconds = 0.05f; // longest chorus delay, plus 4 samples

    FxDelayLine leftLine, rightLine;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float feedbackLeft = 0.0f;   // low-passed wet signals
    float feedbackRight = 0.0f;
};

} // namespace zanto
