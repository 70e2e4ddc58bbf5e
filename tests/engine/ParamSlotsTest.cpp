/*
 * Compares slot numbers, identifiers, labels and value texts for track parameters with literal
 * tables. Calls count tracks and knobs from 0 while identifiers count from 1, so track 2 produces
 * "t3_". Track, page and knob give a slot number, the slot gives an identifier, and a knob value
 * goes through a choice index or a formatter to become text. Much of the code pins edge behaviour,
 * where some functions clamp a bad argument and others answer with an empty string, -1 or "?". The
 * tests share two constants and need no setup, so their order does not matter.
 */
#include "engine/ParamSlots.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace zanto;

namespace
{
// The three bytes are the UTF-8 form of one character, U+2014. CharPointer_UTF8 makes JUCE decode
// them together; a plain char pointer is meant for ASCII text.
const juce::String emDash = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
// NaN compares false with everything, so a clamp built from comparisons may let it through. The
// tables below therefore give it rows of their own.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (ParamSlots, NumberingConstants)
{
    // Slots form four consecutive blocks: 6 tracks * 7 pages * 8 knobs = 336 page slots, then 6
    // track levels, one kit level and 6 * 14 = 84 assignments, 427 together. A page slot is track
    // * 56 + page * 8 + knob, so (5, 6, 7) gives 280 + 48 + 7 = 335. An assignment is 343 + track
    // * 14 + index, so (2, 12) gives 343 + 28 + 12 = 383.
    EXPECT_EQ (kNumParamSlots, 427);
    EXPECT_EQ (pageSlot (5, 6, 7), 335);
    EXPECT_EQ (trackLevelSlot (0), 336);
    EXPECT_EQ (trackLevelSlot (5), 341);
    EXPECT_EQ (kKitLevelSlot, 342);
    EXPECT_EQ (assignSlot (0, 0), 343);
    EXPECT_EQ (assignSlot (2, 12), 383);
    EXPECT_EQ (assignSlot (5, 13), 426);
}

TEST (ParamSlots, SlotIdentifiers)
{
    struct Case { int slot; const char* id; };
    // The rows sit mostly on block edges, where an off-by-one would show: 55 ends track 1's pages
    // and 56 starts track 2's, 335 to 336 passes from pages to levels, and 356 to 357 passes
    // between two tracks' assignments. Slot 20 is page 2, knob 4, hence "t1_fatk". Numbers just
    // outside 0..426 give an empty identifier.
    const Case cases[] = {
        { 0, "t1_p1" },          { 7, "t1_p8" },           { 8, "t1_atk" },         { 15, "t1_port" },
        { 16, "t1_base" },       { 20, "t1_fatk" },        { 21, "t1_fdec" },       { 24, "t1_eqf" },
        { 31, "t1_dwid" },       { 32, "t1_l1_page" },     { 47, "t1_l2_dpth" },    { 55, "t1_l3_dpth" },
        { 56, "t2_p1" },         { 335, "t6_l3_dpth" },    { 336, "t1_lev" },       { 341, "t6_lev" },
        { 342, "kit_lev" },      { 343, "t1_asg_vel1_page" }, { 348, "t1_asg_vel2_add" },
        { 349, "t1_asg_key1_page" }, { 354, "t1_asg_key2_add" }, { 355, "t1_asg_hpf" }, { 356, "t1_asg_lpf" },
        { 357, "t2_asg_vel1_page" }, { 383, "t3_asg_hpf" }, { 426, "t6_asg_lpf" },
        { -1, "" },              { 427, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (slotParamId (c.slot), c.id) << "slot " << c.slot;
}

// The processor walks tracks (56 page knobs, level, 14 assignments) and then
// the kit level; that walk must name exactly the 427 slots, once each.
TEST (ParamSlots, ProcessorWalkNamesEverySlotOnce)
{
    // One set is filled by walking tracks, the other by counting slots. insert().second is false
    // for a duplicate, so a repeated identifier fails at the place that produced it.
    std::set<juce::String> walked, bySlot;

    for (int track = 0; track < kNumTracks; ++track)
    {
        for (int page = 0; page < kNumKnobPages; ++page)
            for (int knob = 0; knob < kKnobsPerPage; ++knob)
                EXPECT_TRUE (walked.insert (paramId (track, page, knob)).second);

        EXPECT_TRUE (walked.insert (paramIdLev (track)).second);

        for (int a = 0; a < kAssignsPerTrack; ++a)
            EXPECT_TRUE (walked.insert (assignParamId (track, a)).second);
    }

    // The result of this insert is not checked here; a clash with a track identifier would leave
    // 426 entries and fail the size check below.
    walked.insert ("kit_lev");

    for (int slot = 0; slot < kNumParamSlots; ++slot)
    {
        const auto id = slotParamId (slot);
        // An empty identifier is what an out-of-range slot returns, so this shows that the numbers
        // 0..426 have no gap.
        EXPECT_TRUE (id.isNotEmpty()) << slot;
        EXPECT_TRUE (bySlot.insert (id).second) << id;
    }

    EXPECT_EQ (walked.size(), (size_t) 427);
    // Sets are sorted, so this compares which identifiers exist and not the order of the two
    // walks, which differ: the walk takes a track's level before the next track, while slots put
    // the six levels after the page knobs.
    EXPECT_EQ (walked, bySlot);
}

TEST (ParamSlots, FixedIdentifierBuilders)
{
    using Builder = juce::String (*) (int);
    struct Case { Builder builder; const char* expected; };
    // The builders share one signature, so a table of function pointers can call them alike. The
    // table also holds identifiers that have no slot, such as "t3_machine", "t3_out" and "t3_src".
    const Case cases[] = {
        { trackPrefix, "t3_" },   { trackMachineId, "t3_machine" },
        { paramIdAtk, "t3_atk" }, { paramIdHold, "t3_hold" }, { paramIdDec, "t3_dec" },   { paramIdRel, "t3_rel" },
        { paramIdDist, "t3_dist" }, { paramIdVol, "t3_vol" }, { paramIdPan, "t3_pan" },   { paramIdPort, "t3_port" },
        { paramIdBase, "t3_base" }, { paramIdWdth, "t3_wdth" }, { paramIdHpq, "t3_hpq" }, { paramIdLpq, "t3_lpq" },
        { paramIdFatk, "t3_fatk" }, { paramIdFdec, "t3_fdec" }, { paramIdBofs, "t3_bofs" }, { paramIdWofs, "t3_wofs" },
        { paramIdEqf, "t3_eqf" }, { paramIdEqg, "t3_eqg" },   { paramIdSrr, "t3_srr" },   { paramIdDtim, "t3_dtim" },
        { paramIdDsnd, "t3_dsnd" }, { paramIdDfb, "t3_dfb" }, { paramIdDbas, "t3_dbas" }, { paramIdDwid, "t3_dwid" },
        { paramIdLev, "t3_lev" }, { paramIdOut, "t3_out" },   { paramIdSrc, "t3_src" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.builder (2), c.expected);

    // Both arguments count from 0: track 1 and knob 7 become "t2_p8".
    EXPECT_EQ (synthParamId (1, 7), "t2_p8");

    // The fixed builders are the page-knob identifiers of pages 1..3.
    const Builder pages[3][8] = {
        { paramIdAtk, paramIdHold, paramIdDec, paramIdRel, paramIdDist, paramIdVol, paramIdPan, paramIdPort },
        { paramIdBase, paramIdWdth, paramIdHpq, paramIdLpq, paramIdFatk, paramIdFdec, paramIdBofs, paramIdWofs },
        { paramIdEqf, paramIdEqg, paramIdSrr, paramIdDtim, paramIdDsnd, paramIdDfb, paramIdDbas, paramIdDwid },
    };

    // Page 0 is left out because its knobs are named by number, P1 to P8, so row 0 of the table
    // belongs to page 1. Track 4 is used here and track 2 above, so a builder that ignored its
    // argument would fail.
    for (int page = 1; page <= 3; ++page)
        for (int knob = 0; knob < 8; ++knob)
            EXPECT_EQ (paramId (4, page, knob), pages[page - 1][knob] (4));
}

TEST (ParamSlots, RangeCheckedIdentifiers)
{
    struct Case { juce::String actual; const char* expected; };
    // The general builders return an empty string for a bad page, knob, LFO or assignment index
    // instead of clamping it to a neighbour's identifier. Pages 4 to 6 are LFO 0 to 2, so paramId
    // (0, 4, 3) and LFO 0, knob 3 both mean "t1_l1_wave". Page 7 has a name in the page list but
    // no page-knob identifiers, hence its empty results.
    const Case cases[] = {
        { paramId (0, 2, 4), "t1_fatk" },
        { paramId (5, 6, 7), "t6_l3_dpth" },
        { paramId (3, 0, 0), "t4_p1" },
        { paramId (0, 4, 3), "t1_l1_wave" },
        { paramId (0, 5, 4), "t1_l2_mult" },
        { paramId (0, 7, 0), "" },
        { paramId (0, 7, 3), "" },
        { paramId (0, 0, 8), "" },
        { paramId (0, 0, -1), "" },
        { paramId (0, -1, 0), "" },
        { lfoParamId (0, 0, 0), "t1_l1_page" },
        { lfoParamId (1, 2, 5), "t2_l3_spd" },
        { lfoParamId (0, 1, 6), "t1_l2_intl" },
        { lfoParamId (0, 0, 2), "t1_l1_trig" },
        { lfoParamId (0, 3, 0), "" },
        { lfoParamId (0, -1, 0), "" },
        { lfoParamId (0, 0, 8), "" },
        { lfoParamId (0, 0, -1), "" },
        { assignParamId (0, 0), "t1_asg_vel1_page" },
        { assignParamId (0, 1), "t1_asg_vel1_dest" },
        { assignParamId (0, 5), "t1_asg_vel2_add" },
        { assignParamId (0, 6), "t1_asg_key1_page" },
        { assignParamId (0, 11), "t1_asg_key2_add" },
        { assignParamId (2, 12), "t3_asg_hpf" },
        { assignParamId (5, 13), "t6_asg_lpf" },
        { assignParamId (0, 14), "" },
        { assignParamId (0, -1), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected);
}

TEST (ParamSlots, FallbackValues)
{
    const auto& values = pageSlotFallbackValues();

    for (int offset = 0; offset < 56; ++offset)
    {
        // An offset is page * 8 + knob, so 13 is VOL, 17 WDTH, 27 DTIM, 29 DFB and 31 DWID. These
        // fallbacks are not the host layout's defaults: DEC, offset 10, is 0 here and 100 in the
        // layout, so one table cannot replace the other.
        const float expected = offset == 13 ? 100.0f
                             : offset == 17 ? 127.0f
                             : offset == 27 ? 64.0f
                             : offset == 29 ? 40.0f
                             : offset == 31 ? 127.0f : 0.0f;
        // Exact comparison works because these whole numbers are represented exactly in a float.
        EXPECT_EQ (values[(size_t) offset], expected) << "offset " << offset;
    }
}

TEST (ParamSlots, PageAndPatternNames)
{
    const char* const pages[] = { "SYNTH", "AMP", "FLTR", "FX", "LFO1", "LFO2", "LFO3", "MIDI", "PTCH" };

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (pageName (i), pages[i]);

    // pageName clamps to its nine names, so 12 ends on the last and -1 on the first.
    EXPECT_EQ (pageName (12), "PTCH");
    EXPECT_EQ (pageName (-1), "SYNTH");

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (pageNameOrUnknown (i), pages[i]);

    // This variant knows the seven pages that have page slots. It answers "?" for 7 and 8,
    // although pageName has names for them.
    EXPECT_EQ (pageNameOrUnknown (7), "?");
    EXPECT_EQ (pageNameOrUnknown (8), "?");
    EXPECT_EQ (pageNameOrUnknown (-1), "?");

    struct Case { int index; const char* name; };
    // The letter is index / 16 and the number index % 16 + 1: 37 is 2 * 16 + 5, which gives "C6".
    // Indices outside 0..127 clamp to the first or last pattern.
    const Case patterns[] = { { 0, "A1" }, { 15, "A16" }, { 16, "B1" }, { 37, "C6" }, { 127, "H16" },
                              { -5, "A1" }, { 500, "H16" } };

    for (const auto& c : patterns)
        EXPECT_EQ (patternName (c.index), c.name) << c.index;
}

TEST (ParamSlots, KnobLabels)
{
    struct Case { int page, knob, machine; juce::String label; };
    // Pages 1 to 6 have fixed labels, while page 0 takes its labels from the machine. Pages 7, 8
    // and -1 also use the machine's labels, as the PW and PWAD rows show. A machine number beyond
    // the list clamps, so 40 reads the last machine and -3 the first. An unused knob shows the
    // dash, but a knob outside 0..7 gives an empty string.
    const Case cases[] = {
        { 2, 4, 0, "ATK" },   { 2, 4, 20, "ATK" },  { 2, 5, 0, "DEC" },   { 1, 0, 0, "ATK" },
        { 1, 7, 0, "PORT" },  { 2, 1, 0, "WDTH" },  { 3, 0, 0, "EQF" },   { 3, 7, 0, "DWID" },
        { 4, 0, 0, "PAGE" },  { 5, 3, 0, "WAVE" },  { 6, 7, 0, "DPTH" },
        { 0, 0, 9, "PTCH" },  { 0, 7, 0, "TUNE" },  { 0, 3, 0, emDash },  { 0, 0, 17, emDash },
        { 0, 2, 21, "V-SW" }, { 7, 0, 20, "PW" },   { 8, 1, 20, "PWAD" }, { -1, 0, 20, "PW" },
        { 0, 0, 40, "VOWL" }, { 0, 0, -3, "UNIL" }, { 0, 8, 0, "" },      { 0, -1, 0, "" },
        { 2, 8, 0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobLabel (c.page, c.knob, c.machine), c.label) << c.page << " " << c.knob << " " << c.machine;

    // Guards the constant itself: had the bytes been read as three characters, the dash rows above
    // would compare against the wrong text. ASSERT stops the test before the string is indexed.
    ASSERT_EQ (emDash.length(), 1);
    EXPECT_EQ (emDash[0], (juce::juce_wchar) 0x2014);
}

TEST (ParamSlots, AssignmentLayout)
{
    // Knob by knob, the assignment a MIDI-page knob shows and its label.
    const int velocity[8] = { 0, 1, 2, -1, 3, 4, 5, -1 };
    // Velocity uses assignments 0 to 5 and key 6 to 11, as two sets of PAGE, DEST and ADD. The
    // fourth knob of each row of four is blank on the velocity side (-1) and holds the HPF and LPF
    // switches, 12 and 13, on the key side.
    const int key[8] = { 6, 7, 8, 12, 9, 10, 11, 13 };
    const char* const velocityLabels[8] = { "PAGE", "DEST", "ADD", "", "PAGE", "DEST", "ADD", "" };
    const char* const keyLabels[8] = { "PAGE", "DEST", "ADD", "HPF", "PAGE", "DEST", "ADD", "LPF" };

    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (assignIndex (0, k), velocity[k]) << k;
        EXPECT_EQ (assignIndex (1, k), key[k]) << k;
        EXPECT_EQ (assignKnobLabel (0, k), velocityLabels[k]) << k;
        EXPECT_EQ (assignKnobLabel (1, k), keyLabels[k]) << k;
    }

    // -1 means no assignment, for a bad source or knob as well as for a blank knob. assignParamId
    // turns -1 into an empty identifier, so the two calls can be chained without a check between
    // them.
    EXPECT_EQ (assignIndex (2, 0), -1);
    EXPECT_EQ (assignIndex (-1, 0), -1);
    EXPECT_EQ (assignIndex (1, 8), -1);
    EXPECT_EQ (assignIndex (1, -1), -1);
    EXPECT_EQ (assignKnobLabel (0, 3), "");

    // Knob 4 of the velocity page edits set 2 of velocity.
    EXPECT_EQ (assignParamId (0, assignIndex (0, 4)), "t1_asg_vel2_page");
    // Knob 2 of source 1 is assignment 8, the third entry of key set 1.
    EXPECT_EQ (assignParamId (0, assignIndex (1, 2)), "t1_asg_key1_add");

    EXPECT_EQ (assignSourceName (0), "VELOCITY");
    EXPECT_EQ (assignSourceName (1), "KEY");
    // Source names fall back to VELOCITY for anything but 1, whereas assignIndex rejects those
    // same sources with -1.
    EXPECT_EQ (assignSourceName (2), "VELOCITY");
    EXPECT_EQ (assignSourceName (-1), "VELOCITY");
}

TEST (ParamSlots, PitchRanges)
{
    struct Case { int index; float octaves; const char* name; };
    // The range doubles with each index from 1/8 octave: index 3 gives 0.125 * 8 = 1. Indices
    // clamp to 0..7, so -1 reads as 0 and 99 as 7. Powers of two are exact in a float, so no
    // tolerance is needed.
    const Case cases[] = {
        { -1, 0.125f, "1/8OCT" }, { 0, 0.125f, "1/8OCT" }, { 1, 0.25f, "1/4OCT" }, { 2, 0.5f, "1/2OCT" },
        { 3, 1.0f, "1OCT" },      { 4, 2.0f, "2OCT" },      { 5, 4.0f, "4OCT" },    { 6, 8.0f, "8OCT" },
        { 7, 16.0f, "16OCT" },    { 8, 16.0f, "16OCT" },    { 99, 16.0f, "16OCT" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (lfoMultiplier (c.index), c.octaves) << c.index;
        EXPECT_EQ (lfoMultiplierName (c.index), c.name) << c.index;
    }
}

TEST (ParamSlots, MachineKnobPredicates)
{
    struct Case { int page, knob, machine; bool unused, tune, stepped; };
    // The flags are independent answers about the same knob. Both the machine and the knob matter:
    // knob 7 is a tuning knob on machine 0 but not on machine 9. An out-of-range knob gives false
    // three times, even on machine 17, whose knob 0..7 labels are dashes. On the LFO pages PAGE,
    // DEST and MULT are stepped while SPD is continuous.
    const Case cases[] = {
        { 0, 3, 0, true, false, false },   // SW-RAMP knob 4 is unused
        { 0, 3, 1, false, false, false },
        { 0, 7, 0, false, true, false },
        { 0, 7, 9, false, false, false },  // ZO-RUZUR DAMP
        { 0, 7, 17, true, false, false },  // GND-NONE: unused, no identifier
        { 0, 6, 1, false, false, true },   // PWRS: two choices
        { 0, 4, 3, false, false, true },   // SYNC: three choices
        { 0, 2, 20, false, false, true },
        { 0, 0, 20, false, false, false }, // bipolar PW
        { 0, 1, 26, false, false, true },  // MODE
        { 0, 6, 40, false, false, false }, // labels and kinds clamp: VO-CHORD CHOR
        { 1, 3, 0, false, false, false },
        { 0, 8, 0, false, false, false },
        { 0, -1, 17, false, false, false },
        { 4, 0, 0, false, false, true },   { 4, 4, 0, false, false, true }, { 4, 5, 0, false, false, false },
        { 6, 1, 0, false, false, true },   { 6, 8, 0, false, false, false }, { 5, -1, 0, false, false, false },
        { 7, 0, 20, false, false, false }, { 2, 0, 0, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Adds the page, knob and machine to a failure of any of the three checks below, which
        // would otherwise not say which row failed.
        SCOPED_TRACE (juce::String (c.page) + " " + juce::String (c.knob) + " " + juce::String (c.machine));
        EXPECT_EQ (isUnusedMachineKnob (c.page, c.knob, c.machine), c.unused);
        EXPECT_EQ (isTuneKnob (c.page, c.knob, c.machine), c.tune);

        EXPECT_EQ (isSteppedPageKnob (c.page, c.knob, c.machine), c.stepped);
    }

    // Stepping follows the machine a track plays: 40 plays SW-RAMP, not VO-CHORD.
    EXPECT_TRUE (isSteppedPageKnob (0, 1, 26));
    // The label functions clamp machine 40 to the last machine, so a label and a stepping answer
    // for the same bad number can describe different machines.
    EXPECT_FALSE (isSteppedPageKnob (0, 1, 40));

    struct PlainCase { int knob, machine; bool plain; };
    // Unused and tuning knobs are not plain, as knobs 3 and 7 of machine 0 show. A choice knob
    // still counts as plain (knob 2 of machine 20), and so does knob 8, which is out of range.
    const PlainCase plain[] = {
        { 0, 0, true }, { 3, 0, false }, { 7, 0, false }, { 8, 0, true }, { 7, 9, true },
        { 2, 20, true }, { 0, 17, false }, { 7, 18, false }, { 4, 23, true },
    };

    for (const auto& c : plain)
        EXPECT_EQ (isPlainMachineKnob (c.knob, c.machine), c.plain) << c.knob << " " << c.machine;
}

TEST (ParamSlots, KnobChoiceIndexEdges)
{
    struct Case { float value; int count; int index; };
    // With 9 choices a step is 127 / 9, about 14.11 wide: 14 gives index 0 and 15 gives 1. The
    // 14.9 row also gives 1, so the value is not cut to a whole number first. Values beyond 0..127
    // clamp, and NaN and a count of 0 both give index 0.
    const Case cases[] = {
        { 127.0f, 9, 8 }, { 126.0f, 9, 8 }, { 14.0f, 9, 0 }, { 15.0f, 9, 1 }, { 14.9f, 9, 1 },
        { 0.0f, 9, 0 },   { -5.0f, 9, 0 },  { 500.0f, 9, 8 }, { notANumber, 9, 0 },
        { 63.0f, 2, 0 },  { 64.0f, 2, 1 },  { 127.0f, 2, 1 }, { 127.0f, 1, 0 }, { 50.0f, 0, 0 },
        { 127.0f, 11, 10 }, { 126.0f, 11, 10 }, { 115.0f, 11, 9 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobChoiceIndex (c.value, c.count), c.index) << c.value << " of " << c.count;
}

// Integer knob positions split evenly: v * count / 127 rounded down, with 127
// on the last choice. The single-precision constant keeps every position on
// the side the exact division puts it.
TEST (ParamSlots, KnobChoiceIndexSplitsIntegerPositionsEvenly)
{
    // 127 is prime, so for these counts v * count / 127 is whole only at v = 0 and v = 127, and no
    // position between lies exactly on a border. At 127 the division yields count itself, one past
    // the last index, hence the special case.
    for (int count = 1; count <= 21; ++count)
        for (int v = 0; v <= 127; ++v)
            EXPECT_EQ (knobChoiceIndex ((float) v, count), v == 127 ? count - 1 : v * count / 127)
                << v << " of " << count;
}

TEST (ParamSlots, KnobChoiceTexts)
{
    struct Case { int machine, knob; float value; const char* text; };
    // The argument order is machine, knob, value, unlike the page, knob, machine of the label
    // functions. The value picks a choice by knobChoiceIndex: SYNC has three choices, and 50 * 3 /
    // 127 is about 1.18, so the second is shown. A value of 300 lands on the last choice. Knobs
    // without choices and knobs out of range give an empty text.
    const Case cases[] = {
        { 20, 2, 127.0f, "ON" },   { 20, 2, 0.0f, "OFF" },   { 20, 3, 63.0f, "PULS" }, { 20, 3, 127.0f, "NOIS" },
        { 21, 4, 127.0f, "Z" },    { 21, 4, 7.0f, "B" },     { 26, 2, 36.0f, "MIN" },  { 3, 4, 50.0f, "SFRQ" },
        { 26, 1, 300.0f, "VOCO" }, { 0, 0, 50.0f, "" },      { 20, 0, 50.0f, "" },     { 20, 8, 0.0f, "" },
        { 20, -1, 0.0f, "" },      { 40, 1, 127.0f, "" },    // machine 40 plays SW-RAMP, which has no choices
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobChoiceText (c.machine, c.knob, c.value), c.text) << c.machine << " " << c.knob << " " << c.value;
}

TEST (ParamSlots, MachineParamFlags)
{
    struct Case { int machine, knob, flag; };
    // The flag selects the number format tested below. It belongs to a machine and knob together:
    // machine 8 has 2 on knob 0 and 3 on knob 4. Unknown knobs and machine 40 give 0.
    const Case cases[] = { { 6, 0, 1 }, { 6, 4, 1 }, { 7, 2, 1 }, { 8, 0, 2 }, { 8, 4, 3 }, { 6, 1, 0 },
                           { 0, 0, 0 }, { 6, 8, 0 }, { 6, -1, 0 }, { 40, 0, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (machineParamFlag (c.machine, c.knob), c.flag) << c.machine << " " << c.knob;
}

TEST (ParamSlots, MachineValueTexts)
{
    struct Case { int flag; float value; const char* text; };
    // Flag 2 rows fit value / 8: 79 gives 9.875, shown as "9.88", while 80 gives "10.0" with one
    // decimal. Flag 3 rows fit 2 to the power (value - 64) / 16: 80 gives 2 and 0 gives 0.0625,
    // shown as "0.06". Flag 1 shows low ratios as fractions. Flag 0 at 64 also gives "1.0", so a
    // caller wanting the plain number must test the flag first.
    const Case cases[] = {
        { 2, 127.0f, "15.9" }, { 2, 8.0f, "1.0" },   { 2, 12.0f, "1.5" },  { 2, 0.0f, "0.0" },
        { 2, 80.0f, "10.0" },  { 2, 79.0f, "9.88" }, { 2, notANumber, "0.0" },
        { 3, 64.0f, "1.0" },   { 3, 0.0f, "0.06" },  { 3, 127.0f, "15.3" }, { 3, 80.0f, "2.0" },
        { 3, 68.0f, "1.19" },  { 3, 67.0f, "1.14" }, { 3, 300.0f, "15.3" }, { 0, 64.0f, "1.0" },
        { 1, 127.0f, "22.6" }, { 1, 62.0f, "3" },    { 1, 0.0f, "1/4" },   { 1, 2.0f, "1/4" },
        { 1, 3.0f, "1/3" },    { 1, -10.0f, "1/4" }, { 1, 300.0f, "22.6" }, { 1, 10.0f, "1/2" },   { 1, 20.0f, "1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (machineValueText (c.flag, c.value), c.text) << "flag " << c.flag << " value " << c.value;
}
