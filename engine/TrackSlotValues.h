#pragma once

namespace zanto
{

/*  Values of a track's 56 page slots (page * 8 + knob, pages SYNTH .. LFO3).

    A slot's value is in slot units: 0..127, or -64..63 for the four bipolar
    slots (AMP dist and pan, FX eqg and dsnd). Locks and the host store the
    same values normalised to 0..1. Pure functions: any thread, no allocation.
*/

/** True for slots 12 (dist), 14 (pan), 25 (eqg) and 28 (dsnd); false for
    every other value, negative ones included. */
bool isBipolarSlot (int slot) noexcept;

/** v limited to the slot's range (-64..63 bipolar, else 0..127); NaN gives
    the bottom of the range. */
float clampSlotValue (int slot, float v) noexcept;

/** x limited to 0..1, times 127, minus 64 for a bipolar slot. */
float slotValueFromNormalised (int slot, float x) noexcept;

/** The inverse: plus 64 for a bipolar slot, divided by 127, limited to 0..1. */
float normaliseTrackParam (int slot, float v) noexcept;

} // namespace zanto
