#pragma once

#include "Machine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace zanto
{

/** The families that group machines in menus (`MachineInfo::family`). */
enum MachineFamily : int
{
    kFamilySw = 0,
    kFamilyDp = 1,
    kFamilyFm = 2,
    kFamilyFx = 3,
    kFamilyGnd = 4,
    kFamilySid = 5,
    kFamilyVo = 6,
    kFamilyDr = 7
};

/** What a SYNTH-page knob is (`MachineParamInfo::kind`). */
enum MachineKnobKind : int
{
    kKnobPlain = 0,   // 0..127
    kKnobBipolar = 1, // 64 is the centre
    kKnobUnused = 2
};

/** How a flagged knob turns its value into text (`MachineParamInfo::flag`). */
enum MachineKnobFlag : std::uint8_t
{
    kFlagNone = 0,
    kFlagRatio = 1,      // FM ratio label
    kFlagEighths = 2,    // value / 8
    kFlagExponential = 3 // 2^((value - 64) / 16)
};

/** One of the eight knobs of a machine's SYNTH page. An unfilled descriptor
    has empty texts, kind plain, default 0, no choices and flag 0. */
struct MachineParamInfo
{
    juce::String id;                     // lower case, empty for an unused knob
    juce::String label;                  // at most four characters on the LCD
    int kind = kKnobPlain;
    int defaultValue = 0;                // 0..127
    const char* const* choices = nullptr; // static texts, index 0 first
    int choiceCount = 0;
    std::uint8_t flag = kFlagNone;
};

/** Builds a new machine of an entry's class, owned by the caller. */
using MachineFactory = std::unique_ptr<Machine> (*)();

/** One machine type a track can play. */
struct MachineInfo
{
    juce::String id;          // stored in files, e.g. "sw_saw"
    juce::String displayName; // shown on the panel, e.g. "SW-RAMP"
    int family = kFamilySw;
    int legacyNumber = 0;     // anything but 0 makes the entry unusable
    std::array<MachineParamInfo, 8> params {};
    MachineFactory create = nullptr;
};

constexpr int kNumMachines = 27;
constexpr int kNumMachineChoices = 32; // the 27 entries and five free indexes

/*  The process-wide machine catalogue.

    The registry is built on the first call of any of these functions
    (thread-safe) and never changes afterwards, so every function may be
    called from any thread. The index order is part of the stored format:
    tracks and pattern overrides store these indexes.

    Only machineChoiceNames() and the texts handed out by value allocate.
*/

/** The 27 entries in index order. */
const std::array<MachineInfo, kNumMachines>& machineRegistry();

/** 27. */
int machineCount() noexcept;

/** The entry of the index clamped to 0..26. */
const MachineInfo& machineInfo (int index);

/** True for an index outside 0..26. */
bool isMachineIndexInvalid (int index) noexcept;

/** The index itself when it names an entry with a factory and legacy number
    0, otherwise 0: a stored choice that names no usable entry plays machine 0. */
int usableMachineIndex (int index);

/** The index of the first entry whose id equals the text exactly, or -1. */
int findMachine (const juce::String& id);

/** "SW", "DP", "FM", "FX", "GND", "SID", "VO", "DR"; "?" for anything else. */
juce::String familyName (int family);

/** The default of knob 0..7 of entry usableMachineIndex (machine); 0 for any
    other knob. */
float machineParamDefault (int machine, int knob);

/** The 32 names of a track's machine choice, in index order. */
juce::StringArray machineChoiceNames();

} // namespace zanto
