#pragma once

#include <array>
#include <atomic>

namespace juce
{
class AudioProcessorValueTreeState;
}

namespace zanto
{

/** One track's bound host parameters: pointers to their live raw values
    (slot units, bipolar knobs -64..63), each null when the parameter does not
    exist. The host's parameter tree owns the values and keeps them for the
    life of the processor; the audio thread only loads them, without lookup.

    The named pointers and the SYNTH/AMP/FLTR/FX slot pointers alias the same
    values; "lev" is named only, the LFO pages have slot pointers only. */
struct TrackParamTable
{
    using Value = const std::atomic<float>*;

    /** Named pointers, in identifier-suffix order. */
    enum Named : int
    {
        kP1 = 0,             // "p1" .. "p8": the machine knobs 0..7
        kAtk = 8, kHold, kDec, kRel, kDist, kVol, kPan, kPort,
        kLev,                // the track level, not a slot
        kBase, kWdth, kHpq, kLpq, kFatk, kFdec, kBofs, kWofs,
        kEqf, kEqg, kSrr, kDtim, kDsnd, kDfb, kDbas, kDwid,
        kNumNamed            // 33
    };

    static constexpr int kNumSlots = 56;   // page * 8 + knob, pages 0..6
    static constexpr int kNumAssigns = 14; // vel1, vel2, key1, key2 (page, dest, add), hpf, lpf

    std::array<Value, kNumNamed> named {};
    std::array<Value, kNumSlots> slots {};
    std::array<Value, kNumAssigns> assigns {};

    /** The raw value behind p, or fallback when p is null. */
    static float read (Value p, float fallback) noexcept
    {
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }
};

/** The identifier suffix of a named pointer ("p1" .. "dwid"). */
const char* trackParamSuffix (int named) noexcept;

/** Builds the table of track 0..5 from the host parameter tree: named pointers
    by "t<n>_<suffix>", slot pointers by the page-knob identifiers, assignment
    pointers by the assignment identifiers. Message thread. */
TrackParamTable bindTrackParameters (const juce::AudioProcessorValueTreeState& tree, int track);

/** Stand-alone storage for one track's parameters, for a chain that runs
    without a host (tests, offline tools). Holds each distinct parameter once
    (56 slots, lev, 14 assignments), starting at the host defaults. Values are
    atomic, so any thread may set them while the chain renders. */
struct TrackParamValues
{
    TrackParamValues();

    std::array<std::atomic<float>, TrackParamTable::kNumSlots> slots;
    std::atomic<float> level;
    std::array<std::atomic<float>, TrackParamTable::kNumAssigns> assigns;

    void setSlot (int slot, float v) noexcept;
    void setAssign (int assignment, float v) noexcept;
    void setLevel (float v) noexcept { level.store (v, std::memory_order_relaxed); }

    /** The host default of page slot 0..55 (machine knobs: those of machine 0,
        as the host layout has them), of "lev", and of assignment 0..13. */
    static float defaultSlotValue (int slot);
    static float defaultAssignValue (int assignment) noexcept;
    static constexpr float kDefaultLevel = 100.0f;
};

/** A table whose pointers all point into values (every pointer bound). */
TrackParamTable bindTrackValues (TrackParamValues& values) noexcept;

} // namespace zanto
