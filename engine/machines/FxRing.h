#pragma once

#include "Machine.h"

namespace zanto
{

/** FX-RING: ring modulation of the FX source by a carrier that plays this
    track's notes (440 Hz until the first one). WAVE morphs the carrier from
    sine to triangle, EXT sets how much of the input is modulated.

    Knobs: 0 WAVE, 1 EXT, 3 MIX, 7 INP; the others do nothing.

    Audio-thread calls never allocate. */
class FxRing final : public FxMachineBase
{
public:
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;

    void processEffect (const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int n) override;

private:
    float carrierPhase = 0.0f; // cycles, 0..1
};

} // namespace zanto
