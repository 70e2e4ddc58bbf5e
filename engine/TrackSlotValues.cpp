/*
 * Converts between slot units and 0..1 across a span of 127, with isBipolarSlot deciding whether a
 * slot's range is shifted by 64.
 */
#include "TrackSlotValues.h"

#include "StageMath.h"

namespace zanto
{

bool isBipolarSlot (int slot) noexcept
{
    return slot == 12 || slot == 14 || slot == 25 || slot == 28;
}

float clampSlotValue (int slot, float v) noexcept
{
    return isBipolarSlot (slot) ? limitTo (v, -64.0f, 63.0f) : limitKnob (v);
}

float slotValueFromNormalised (int slot, float x) noexcept
{
    // x = 0.5 gives 63.5, or -0.5 on a bipolar slot.
    const float v = limitTo (x, 0.0f, 1.0f) * 127.0f;
    return isBipolarSlot (slot) ? v - 64.0f : v;
}

float normaliseTrackParam (int slot, float v) noexcept
{
    const float shifted = isBipolarSlot (slot) ? v + 64.0f : v;
    return limitTo (shifted / 127.0f, 0.0f, 1.0f);
}

} // namespace zanto
