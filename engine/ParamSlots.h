#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace zanto
{

/*  Parameter slots and identifiers.

    Every sound parameter has a host identifier (lower snake case, "t1_atk")
    and a slot 0..426 that indexes the processor's per-slot tables:

        track * 56 + page * 8 + knob   0..335   the page knobs (pages 0..6)
        336 + track                    336..341 the track level, t<n>_lev
        342                                     the kit level, "kit_lev"
        343 + 14 * track + a           343..426 modulation assignment a

    Tracks are 0..5 here and 1..6 in identifiers and names.

    Everything here is a pure function of its arguments and the machine
    registry: callable from any thread, never failing. Functions that return
    juce::String allocate; the numeric ones do not.
*/

constexpr int kNumTracks = 6;
constexpr int kKnobsPerPage = 8;
constexpr int kNumKnobPages = 7;           // SYNTH .. LFO3, the pages with slots
constexpr int kNumDestinationPages = 9;    // the knob pages, MIDI and PTCH
constexpr int kPageSlotsPerTrack = 56;     // 7 pages of 8 knobs
constexpr int kNumPageSlots = 336;         // 6 tracks of 56
constexpr int kFirstTrackLevelSlot = 336;  // + track
constexpr int kKitLevelSlot = 342;         // the one slot without pattern locks
constexpr int kFirstAssignSlot = 343;      // + 14 * track + assignment
constexpr int kAssignsPerTrack = 14;
constexpr int kNumParamSlots = 427;

/** Page indexes. MIDI shows assignments, PTCH exists only as a modulation
    destination. */
enum PageIndex : int
{
    kPageSynth = 0,
    kPageAmp = 1,
    kPageFltr = 2,
    kPageFx = 3,
    kPageLfo1 = 4,
    kPageLfo2 = 5,
    kPageLfo3 = 6,
    kPageMidi = 7,
    kPagePtch = 8
};

/** Assignment indexes that are not one of the 12 PAGE/DEST/ADD fields. */
constexpr int kAssignHpf = 12; // high-pass follows the note pitch
constexpr int kAssignLpf = 13; // low-pass follows the note pitch

constexpr int pageSlot (int track, int page, int knob) noexcept { return track * kPageSlotsPerTrack + page * kKnobsPerPage + knob; }
constexpr int trackLevelSlot (int track) noexcept { return kFirstTrackLevelSlot + track; }
constexpr int assignSlot (int track, int assignment) noexcept { return kFirstAssignSlot + kAssignsPerTrack * track + assignment; }

//==============================================================================
// Identifier builders. None range-checks the track.

juce::String trackPrefix (int track);                 // t<n>_
juce::String trackMachineId (int track);              // t<n>_machine
juce::String synthParamId (int track, int knob);      // t<n>_p<knob + 1>

juce::String paramIdAtk (int track);
juce::String paramIdHold (int track);
juce::String paramIdDec (int track);
juce::String paramIdRel (int track);
juce::String paramIdDist (int track);
juce::String paramIdVol (int track);
juce::String paramIdPan (int track);
juce::String paramIdPort (int track);

juce::String paramIdBase (int track);
juce::String paramIdWdth (int track);
juce::String paramIdHpq (int track);
juce::String paramIdLpq (int track);
juce::String paramIdFatk (int track);
juce::String paramIdFdec (int track);
juce::String paramIdBofs (int track);
juce::String paramIdWofs (int track);

juce::String paramIdEqf (int track);
juce::String paramIdEqg (int track);
juce::String paramIdSrr (int track);
juce::String paramIdDtim (int track);
juce::String paramIdDsnd (int track);
juce::String paramIdDfb (int track);
juce::String paramIdDbas (int track);
juce::String paramIdDwid (int track);

juce::String paramIdLev (int track);
juce::String paramIdOut (int track);
juce::String paramIdSrc (int track);

/** t<n>_l<lfo + 1>_<page|dest|trig|wave|mult|spd|intl|dpth>; empty for an
    lfo outside 0..2 or a knob outside 0..7. */
juce::String lfoParamId (int track, int lfo, int knob);

/** The identifier of a page knob; empty for a page outside 0..6 or a knob
    outside 0..7. */
juce::String paramId (int track, int page, int knob);

/** The identifier of assignment 0..13 of a track; empty otherwise. */
juce::String assignParamId (int track, int assignment);

/** The identifier of slot 0..426, walking the numbering above; empty for any
    other slot. The processor builds its identifier-to-slot map from this. */
juce::String slotParamId (int slot);

//==============================================================================
/** Per page-knob offset (page * 8 + knob), the value a page slot reads when
    its parameter is not bound. Not the host defaults. */
const std::array<float, kPageSlotsPerTrack>& pageSlotFallbackValues() noexcept;

//==============================================================================
// Labels and names.

/** "SYNTH" .. "PTCH"; the index is clamped to 0..8. */
juce::String pageName (int index);

/** "SYNTH" .. "LFO3" for 0..6, "?" for anything else. */
juce::String pageNameOrUnknown (int index);

/** A1 .. H16 for patterns 0..127; the index is clamped to 0..127. */
juce::String patternName (int index);

/** The LCD label of a knob: the fixed label on pages 1..6, otherwise the
    label of the machine's knob, or an em dash for a knob it does not use;
    empty for a knob outside 0..7. */
juce::String knobLabel (int page, int knob, int machine);

/** "KEY" for 1, "VELOCITY" for anything else. */
juce::String assignSourceName (int source);

/** "PAGE", "DEST", "ADD", "HPF" or "LPF" for the assignment a MIDI-page knob
    shows; empty when it shows none. */
juce::String assignKnobLabel (int source, int knob);

/** The pitch range of a PTCH destination knob, in octaves (1/8 .. 16), and
    its name; the index is clamped to 0..7. */
float lfoMultiplier (int index) noexcept;
juce::String lfoMultiplierName (int index);

//==============================================================================
// Machine-knob predicates.

/** Page 0, knob 0..7, and that knob of machineInfo (machine) is unused. */
bool isUnusedMachineKnob (int page, int knob, int machine);

/** Page 0, knob 0..7, and that knob's identifier is "tune". */
bool isTuneKnob (int page, int knob, int machine);

/** Whether randomising may change the knob: true outside the eight machine
    knobs and for knobs without identifier, false for unused and tune knobs. */
bool isPlainMachineKnob (int knob, int machine);

/** Whether the knob steps through choices (its locks are always absolute):
    PAGE, DEST, TRIG, WAVE and MULT of the LFO pages, and the machine knobs
    with two or more choice texts. */
bool isSteppedPageKnob (int page, int knob, int machine);

//==============================================================================
// Value texts.

/** The choice a knob value 0..127 selects among count choices: clamp,
    multiply by the single-precision 1/127 and by count, truncate, clamp to
    the last choice. 127 lands on the last choice; 0 for a count below 1. */
int knobChoiceIndex (float value, int count) noexcept;

/** The choice text of a machine knob with two or more choices; empty for
    any other knob. */
juce::String knobChoiceText (int machine, int knob, float value);

/** The display flag of a machine knob (see MachineKnobFlag); 0 outside 0..7. */
int machineParamFlag (int machine, int knob);

/** The text of a flagged machine knob: a ratio label for flag 1, value / 8
    for flag 2, 2^((value - 64) / 16) for any other flag. */
juce::String machineValueText (int flag, float value);

/** The assignment 0..13 shown by MIDI-page knob 0..7 for source 0 (velocity)
    or 1 (key), or -1. */
int assignIndex (int source, int knob) noexcept;

} // namespace zanto
