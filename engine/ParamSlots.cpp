/*
 * Turns track, page and knob positions or flat slot numbers into parameter identifiers, and knob
 * values into panel text. slotParamId splits a slot by division and hands the parts to paramId,
 * paramIdLev or assignParamId, which all build on trackPrefix. Labels and names come from constant
 * tables for the fixed pages and from the machine registry for machine knobs. Value functions
 * clamp to 0..127 before they index a table. Nothing here keeps mutable state, so calls need no
 * particular order.
 */
#include "ParamSlots.h"

#include "machines/MachineRegistry.h"

#include <cmath>

namespace zanto
{
namespace
{
// Identifier suffixes and LCD labels of pages 1..6 (AMP, FLTR, FX, and the
// LFO pages, which share one set). FLTR's envelope knobs are labelled ATK and
// DEC but identified fatk and fdec, to stay apart from AMP's.
const char* const ampSuffixes[] = { "atk", "hold", "dec", "rel", "dist", "vol", "pan", "port" };
const char* const fltrSuffixes[] = { "base", "wdth", "hpq", "lpq", "fatk", "fdec", "bofs", "wofs" };
const char* const fxSuffixes[] = { "eqf", "eqg", "srr", "dtim", "dsnd", "dfb", "dbas", "dwid" };
const char* const lfoSuffixes[] = { "page", "dest", "trig", "wave", "mult", "spd", "intl", "dpth" };

// Parallel to the suffix tables above, index for index: entry 4 of the FLTR row is labelled ATK
// and identified fatk. Reordering knobs means changing both tables and the matching range table in
// ParameterLayout.cpp.
const char* const ampLabels[] = { "ATK", "HOLD", "DEC", "REL", "DIST", "VOL", "PAN", "PORT" };
const char* const fltrLabels[] = { "BASE", "WDTH", "HPQ", "LPQ", "ATK", "DEC", "BOFS", "WOFS" };
const char* const fxLabels[] = { "EQF", "EQG", "SRR", "DTIM", "DSND", "DFB", "DBAS", "DWID" };
const char* const lfoLabels[] = { "PAGE", "DEST", "TRIG", "WAVE", "MULT", "SPD", "INTL", "DPTH" };

const char* const pageNames[kNumDestinationPages] = { "SYNTH", "AMP", "FLTR", "FX", "LFO1", "LFO2", "LFO3", "MIDI", "PTCH" };

// Entry i is 2^(i - 3) octaves, so index 3 is one octave. The names below are read with the same
// index and must stay in step.
const float pitchRangeOctaves[8] = { 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
const char* const pitchRangeNames[8] = { "1/8OCT", "1/4OCT", "1/2OCT", "1OCT", "2OCT", "4OCT", "8OCT", "16OCT" };

const char* const assignFieldLabels[] = { "PAGE", "DEST", "ADD" };

// Frequency ratios of the FM operators, as the panel prints them.
const char* const ratioLabels[32] = { "1/4", "1/3", "1/2", "2/3", "3/4", "1", "5/4", "4/3", "1.41", "3/2", "5/3",
                                      "2", "9/4", "5/2", "2.83", "3", "3.14", "7/2", "4", "9/2", "5", "5.66",
                                      "6", "7", "8", "9", "10", "11", "12", "14", "16", "22.6" };

constexpr float kOneOver127 = 0.007874016f; // single precision, so 127 lands on the last choice

// Guards the raw array lookups in this file: the suffix and label tables hold eight entries and
// are indexed without any check of their own.
bool isKnob (int knob) noexcept { return knob >= 0 && knob < kKnobsPerPage; }

// Clamps to 0..127; NaN reads as 0.
float clampKnobValue (float value) noexcept
{
    // Testing value > 0 first is what catches NaN: every ordered comparison with NaN is false, so
    // it falls through to 0 and never reaches a float-to-int cast.
    return value > 0.0f ? (value < 127.0f ? value : 127.0f) : 0.0f;
}

const char* const* pageSuffixes (int page) noexcept
{
    switch (page)
    {
        case kPageAmp:  return ampSuffixes;
        case kPageFltr: return fltrSuffixes;
        case kPageFx:   return fxSuffixes;
        // The default stands for the LFO pages, but paramId routes those to lfoParamId first,
        // because their identifiers also need the LFO number.
        default:        return lfoSuffixes;
    }
}

const char* const* pageLabels (int page) noexcept
{
    switch (page)
    {
        case kPageAmp:  return ampLabels;
        case kPageFltr: return fltrLabels;
        case kPageFx:   return fxLabels;
        default:        return lfoLabels;
    }
}

juce::String emDash()
{
    // The explicit UTF-8 pointer is needed because juce::String's plain char pointer constructor
    // expects ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
}

// Looks up the machine exactly as given; labels and the unused/tune predicates use this. The knob
// must already be checked, since it indexes params directly.
const MachineParamInfo& machineKnob (int machine, int knob)
{
    return machineInfo (machine).params[(size_t) knob];
}

// Goes through usableMachineIndex first, as synthParamText does, so choices, flags and value texts
// describe the same machine. Where that call returns a different index, they can differ from what
// machineKnob reports.
const MachineParamInfo& playedMachineKnob (int machine, int knob)
{
    return machineInfo (usableMachineIndex (machine)).params[(size_t) knob];
}
} // namespace

//==============================================================================
juce::String trackPrefix (int track)          { return "t" + juce::String (track + 1) + "_"; }
juce::String trackMachineId (int track)       { return trackPrefix (track) + "machine"; }
juce::String synthParamId (int track, int knob) { return trackPrefix (track) + "p" + juce::String (knob + 1); }

// These named builders spell out the same suffixes as the tables above. The layout registers page
// knobs through paramId, so a suffix changed in only one place gives an identifier that no
// parameter has.
juce::String paramIdAtk (int track)  { return trackPrefix (track) + "atk"; }
juce::String paramIdHold (int track) { return trackPrefix (track) + "hold"; }
juce::String paramIdDec (int track)  { return trackPrefix (track) + "dec"; }
juce::String paramIdRel (int track)  { return trackPrefix (track) + "rel"; }
juce::String paramIdDist (int track) { return trackPrefix (track) + "dist"; }
juce::String paramIdVol (int track)  { return trackPrefix (track) + "vol"; }
juce::String paramIdPan (int track)  { return trackPrefix (track) + "pan"; }
juce::String paramIdPort (int track) { return trackPrefix (track) + "port"; }

juce::String paramIdBase (int track) { return trackPrefix (track) + "base"; }
juce::String paramIdWdth (int track) { return trackPrefix (track) + "wdth"; }
juce::String paramIdHpq (int track)  { return trackPrefix (track) + "hpq"; }
juce::String paramIdLpq (int track)  { return trackPrefix (track) + "lpq"; }
juce::String paramIdFatk (int track) { return trackPrefix (track) + "fatk"; }
juce::String paramIdFdec (int track) { return trackPrefix (track) + "fdec"; }
juce::String paramIdBofs (int track) { return trackPrefix (track) + "bofs"; }
juce::String paramIdWofs (int track) { return trackPrefix (track) + "wofs"; }

juce::String paramIdEqf (int track)  { return trackPrefix (track) + "eqf"; }
juce::String paramIdEqg (int track)  { return trackPrefix (track) + "eqg"; }
juce::String paramIdSrr (int track)  { return trackPrefix (track) + "srr"; }
juce::String paramIdDtim (int track) { return trackPrefix (track) + "dtim"; }
juce::String paramIdDsnd (int track) { return trackPrefix (track) + "dsnd"; }
juce::String paramIdDfb (int track)  { return trackPrefix (track) + "dfb"; }
juce::String paramIdDbas (int track) { return trackPrefix (track) + "dbas"; }
juce::String paramIdDwid (int track) { return trackPrefix (track) + "dwid"; }

// The track level has a slot of its own after the page knobs. The out and src identifiers have
// none: slotParamId never returns them.
juce::String paramIdLev (int track) { return trackPrefix (track) + "lev"; }
juce::String paramIdOut (int track) { return trackPrefix (track) + "out"; }
juce::String paramIdSrc (int track) { return trackPrefix (track) + "src"; }

juce::String lfoParamId (int track, int lfo, int knob)
{
    if (lfo < 0 || lfo > 2 || ! isKnob (knob))
        return {};

    // Track 0, LFO 1, knob 5 gives "t1_l2_spd".
    return trackPrefix (track) + "l" + juce::String (lfo + 1) + "_" + lfoSuffixes[knob];
}

juce::String paramId (int track, int page, int knob)
{
    if (! isKnob (knob) || page < 0 || page >= kNumKnobPages)
        return {};

    if (page == kPageSynth)
        return synthParamId (track, knob);

    // Has to come before the table lookup below, which would otherwise drop the LFO number and
    // give all three LFO pages the same identifiers.
    if (page >= kPageLfo1)
        return lfoParamId (track, page - kPageLfo1, knob);

    return trackPrefix (track) + pageSuffixes (page)[knob];
}

juce::String assignParamId (int track, int assignment)
{
    if (assignment < 0 || assignment >= kAssignsPerTrack)
        return {};

    // The two key-follow switches must be picked out before the arithmetic below: 12 would decode
    // to source 2, set 0, field 0 and so repeat the identifier of assignment 6.
    if (assignment == kAssignHpf)
        return trackPrefix (track) + "asg_hpf";

    if (assignment == kAssignLpf)
        return trackPrefix (track) + "asg_lpf";

    // The 12 fields run as source, then set, then field. Assignment 10 gives source 1, set 1 and
    // field 1, hence "asg_key2_dest" after the track prefix.
    const int source = assignment / 6;
    const int set = (assignment / 3) % 2;
    const int field = assignment % 3;
    static const char* const fields[] = { "page", "dest", "add" };

    return trackPrefix (track) + "asg_" + (source == 0 ? "vel" : "key") + juce::String (set + 1) + "_" + fields[field];
}

juce::String slotParamId (int slot)
{
    if (slot < 0 || slot >= kNumParamSlots)
        return {};

    if (slot < kNumPageSlots)
    {
        // The inverse of pageSlot. Slot 69 is track 1 with offset 13, which is page 1, knob 5:
        // "t2_vol".
        const int offset = slot % kPageSlotsPerTrack;
        return paramId (slot / kPageSlotsPerTrack, offset / kKnobsPerPage, offset % kKnobsPerPage);
    }

    // Page slots have already returned, so only 336..341 reach this branch; slot 338 gives
    // "t3_lev".
    if (slot < kKitLevelSlot)
        return paramIdLev (slot - kFirstTrackLevelSlot);

    if (slot == kKitLevelSlot)
        return "kit_lev";

    // Slot 360 leaves offset 17, which is track 1, assignment 3: "t2_asg_vel2_page".
    const int assignOffset = slot - kFirstAssignSlot;
    return assignParamId (assignOffset / kAssignsPerTrack, assignOffset % kAssignsPerTrack);
}

//==============================================================================
const std::array<float, kPageSlotsPerTrack>& pageSlotFallbackValues() noexcept
{
    // Built at compile time and static, so the returned reference stays valid and no call pays for
    // initialisation. Offsets not set below stay 0, even where the layout's default differs: AMP
    // DEC falls back to 0 but defaults to 100 in the host.
    static constexpr std::array<float, kPageSlotsPerTrack> values = []
    {
        std::array<float, kPageSlotsPerTrack> v {};
        // The offset is page * 8 + knob, here 1 * 8 + 5. Moving a knob to another position means
        // moving its entry here too.
        v[13] = 100.0f; // AMP VOL: unity
        v[17] = 127.0f; // FLTR WDTH: filter fully open
        v[27] = 64.0f;  // FX DTIM
        v[29] = 40.0f;  // FX DFB
        v[31] = 127.0f; // FX DWID
        return v;
    }();

    return values;
}

//==============================================================================
juce::String pageName (int index)
{
    return pageNames[juce::jlimit (0, kNumDestinationPages - 1, index)];
}

juce::String pageNameOrUnknown (int index)
{
    // The bound is the seven knob pages, not the nine names in the table, so MIDI and PTCH also
    // read as "?".
    return index >= 0 && index < kNumKnobPages ? pageNames[index] : "?";
}

juce::String patternName (int index)
{
    const int pattern = juce::jlimit (0, 127, index);
    // Sixteen patterns to a letter: index 17 gives 'A' + 1 and 1 + 1, so "B2".
    return juce::String::charToString ((juce::juce_wchar) ('A' + pattern / 16)) + juce::String (pattern % 16 + 1);
}

juce::String knobLabel (int page, int knob, int machine)
{
    if (! isKnob (knob))
        return {};

    // Returns before the registry is touched, so the machine argument has no effect on pages 1..6.
    // Any other page, MIDI and PTCH included, falls through to the machine's label.
    if (page >= kPageAmp && page <= kPageLfo3)
        return pageLabels (page)[knob];

    const auto& p = machineKnob (machine, knob);
    return p.kind == kKnobUnused ? emDash() : p.label;
}

juce::String assignSourceName (int source)
{
    return source == 1 ? "KEY" : "VELOCITY";
}

juce::String assignKnobLabel (int source, int knob)
{
    const int a = assignIndex (source, knob);

    if (a < 0)
        return {};

    // Both switches need their own test, because 12 % 3 and 13 % 3 would label them PAGE and DEST.
    if (a == kAssignHpf)
        return "HPF";

    if (a == kAssignLpf)
        return "LPF";

    // Source and set add multiples of 3 to the index, so the remainder alone tells the field: 11 %
    // 3 is 2, ADD.
    return assignFieldLabels[a % 3];
}

float lfoMultiplier (int index) noexcept
{
    return pitchRangeOctaves[juce::jlimit (0, 7, index)];
}

juce::String lfoMultiplierName (int index)
{
    return pitchRangeNames[juce::jlimit (0, 7, index)];
}

//==============================================================================
bool isUnusedMachineKnob (int page, int knob, int machine)
{
    return page == kPageSynth && isKnob (knob) && machineKnob (machine, knob).kind == kKnobUnused;
}

bool isTuneKnob (int page, int knob, int machine)
{
    return page == kPageSynth && isKnob (knob) && machineKnob (machine, knob).id == "tune";
}

bool isPlainMachineKnob (int knob, int machine)
{
    // Unlike the two predicates above, an index outside 0..7 answers true here, so true does not
    // prove that the registry has such a knob.
    if (! isKnob (knob))
        return true;

    const auto& p = machineKnob (machine, knob);
    return p.kind != kKnobUnused && p.id != "tune";
}

bool isSteppedPageKnob (int page, int knob, int machine)
{
    if (! isKnob (knob))
        return false;

    // Knobs 0..4 are PAGE to MULT; SPD, INTL and DPTH are continuous.
    if (page >= kPageLfo1 && page <= kPageLfo3)
        return knob <= 4;

    if (page != kPageSynth)
        return false;

    return playedMachineKnob (machine, knob).choiceCount >= 2;
}

//==============================================================================
int knobChoiceIndex (float value, int count) noexcept
{
    if (count < 1)
        return 0;

    // With 5 choices, 25 gives 0.98 and truncates to 0, 26 gives 1.02 and becomes 1, and 64 gives
    // 2.52 and becomes 2. At 127 the product is about 5, one past the end, so the clamp below is
    // needed.
    const auto index = (int) (clampKnobValue (value) * kOneOver127 * (float) count);
    return juce::jlimit (0, count - 1, index);
}

juce::String knobChoiceText (int machine, int knob, float value)
{
    if (! isKnob (knob))
        return {};

    const auto& p = playedMachineKnob (machine, knob);

    // A machine knob may have a count without texts, so both are tested before the array is read.
    if (p.choices == nullptr || p.choiceCount < 2)
        return {};

    return p.choices[knobChoiceIndex (value, p.choiceCount)];
}

int machineParamFlag (int machine, int knob)
{
    return isKnob (knob) ? (int) playedMachineKnob (machine, knob).flag : 0;
}

juce::String machineValueText (int flag, float value)
{
    const float v = clampKnobValue (value);

    if (flag == kFlagRatio)
    {
        // Rounds over 31 steps instead of truncating over 32 as knobChoiceIndex would, so the two
        // end labels cover a narrower range than the others. 20 gives 4.88, index 5, "1"; 64 gives
        // 15.62, index 16, "3.14".
        const auto index = (int) std::lround (v * kOneOver127 * 31.0f);
        return ratioLabels[juce::jlimit (0, 31, index)];
    }

    // The factors reduce to (v - 64) / 16: 64 gives 1, 80 gives 2, and 127 gives about 15.3.
    const float x = flag == kFlagEighths ? v * 0.125f
                                         : std::pow (2.0f, (v - 64.0f) * 4.0f * 0.015625f);

    // The limit is 9.995 and not 10 because anything from there up would round to "10.00" with two
    // decimals; it prints as "10.0" instead.
    if (x >= 9.995f)
        return juce::String ((double) x, 1);

    auto text = juce::String ((double) x, 2);
    // Drops one zero at most, so a decimal always remains: "1.50" becomes "1.5" and "1.00" becomes
    // "1.0".
    return text.endsWithChar ('0') ? text.dropLastCharacters (1) : text;
}

int assignIndex (int source, int knob) noexcept
{
    if (source < 0 || source > 1 || ! isKnob (knob))
        return -1;

    // Knobs 3 and 7 end the two rows of the MIDI page and hold the key-follow switches, which
    // exist for the key source only.
    if (knob == 3)
        return source == 1 ? kAssignHpf : -1;

    if (knob == 7)
        return source == 1 ? kAssignLpf : -1;

    // Each row of four knobs holds one set of three fields. Source 1, knob 6 gives 6 + 3 + 2 = 11,
    // the ADD of the second key set.
    return source * 6 + (knob >= 4 ? 3 : 0) + knob % 4;
}

} // namespace zanto
