#pragma once

#include "Machine.h"

namespace zanto
{

/** FX-COMP: a compressor on the FX source. A detector follows the mean of
    both channels' levels (instantly at RMS 0, smoothed above); above the
    threshold the level is divided by the ratio, and one gain, moving with
    the attack or release time, serves both channels. Make-up gain and MIX
    follow.

    Knobs: 0 ATK (0.5..100 ms), 1 REL (50 ms..5 s), 2 THRS (linear level,
    0 turns compression off), 3 MIX, 4 RAT (1..255), 5 GAIN (0..+24 dB),
    6 RMS (detector smoothing), 7 INP.

    Audio-thread calls never allocate. */
class FxComp final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    float gainState = 1.0f;
    float detectorLevel = 0.0f;
};

} // namespace zanto
