#pragma once

#include "engine/Motif.h"
#include "engine/ParamSlots.h"

#include <array>
#include <cstdint>

namespace zanto
{

/*  The base sound and the records around pattern-level locks.

    While a pattern is current the host parameters show its sound: a slot the
    pattern locks holds the pattern's value, every other slot the base value
    kept in BaseParams; a track whose machine the pattern overrides plays the
    pattern's machine, the others the base machine. Plain data, any thread;
    the processor touches them on the message thread only.
*/

/** The base sound: every slot's normalised value and each track's machine
    choice (0..31) when no pattern lock overrides them. */
struct BaseParams
{
    float values[kNumParamSlots] {};
    uint8_t machines[kNumTracks] {};
};

/** A kit of an older state ("KIT" element of a pattern): a whole sound that
    the state reader turns into the base sound and pattern-level locks. */
struct LegacyKit
{
    bool present = false;
    bool assignmentsPresent = false;     // slots 343..426 were stored too
    float values[kNumParamSlots] {};
    uint8_t machines[kNumTracks] {};
};

//==============================================================================
// Lock-bit helpers. Slots outside 0..426 read as unlocked and are never set.

constexpr bool isSlotLocked (const uint64_t* bits, int slot) noexcept
{
    return slot >= 0 && slot < kMotifLockSlots && ((bits[slot >> 6] >> (slot & 63)) & 1u) != 0;
}

inline void setSlotBit (uint64_t* bits, int slot, bool on) noexcept
{
    if (slot < 0 || slot >= kMotifLockSlots)
        return;

    const uint64_t bit = uint64_t (1) << (slot & 63);
    bits[slot >> 6] = on ? (bits[slot >> 6] | bit) : (bits[slot >> 6] & ~bit);
}

inline bool isSlotLocked (const Motif& m, int slot) noexcept { return isSlotLocked (m.lockBits, slot); }
inline bool overridesMachine (const Motif& m, int track) noexcept
{
    return track >= 0 && track < kNumTracks && ((m.machineMask >> track) & 1u) != 0;
}

/** Set lock bits plus overridden tracks. */
int countLocks (const Motif& m) noexcept;

/** Deletes a heap pattern copy taken out of a hand-over slot; null is fine. */
void deleteMotifCopy (Motif* copy) noexcept;

/** Clears the transient hand-over fields (switch set and publish flags), so
    that a copy carries pattern content only. */
void clearTransientFields (Motif& m) noexcept;

} // namespace zanto
