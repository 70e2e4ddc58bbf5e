/*
 * Multiplies both input channels by one gain, read from knob 7 at the start of each block; the
 * gate flag and the other knobs have no part in the sound.
 */
#include "FxPass.h"

#include "FxCommon.h"

namespace zanto
{

void FxPass::prepare (double, int)
{
    reset();
}

void FxPass::reset()
{
    static constexpr float resetKnobs[8] = { 0, 0, 0, 0, 0, 0, 0, 64 };
    loadKnobValues (knobValues, resetKnobs);
    gate = false;
}

void FxPass::processEffect (const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n)
{
    if (n <= 0)
        return;

    const float g = fxInputGain (knobValues[7]);
    const FxInput left (inLeft, g), right (inRight, g);

    for (int i = 0; i < n; ++i)
    {
        outLeft[i] = left[i];
        outRight[i] = right[i];
    }
}

} // namespace zanto
