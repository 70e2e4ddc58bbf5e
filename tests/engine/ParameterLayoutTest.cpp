/*
 * Builds the full set of host parameters on a test host and checks its order, classes, ranges,
 * defaults and texts. The parameters are read in two ways: by position through the host's list,
 * which pins the order, and by identifier through the tree, which is how texts and stored values
 * are checked. SYNTH texts also depend on the host's machineChoice array, which the tests set
 * directly before asking for a text. The fixture is rebuilt for each test, so values set in one do
 * not reach the next.
 */
#include "engine/ParameterLayout.h"

#include "support/LayoutHost.h"

#include <gtest/gtest.h>

#include <set>

using namespace zanto;

namespace
{
// The text expected for a SYNTH knob that the current machine does not use. The unnamed namespace
// keeps the name local to this translation unit.
const juce::String emDash = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

using HostedLayout = test::LayoutHost;

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // The id must name a parameter in the tree, because the result is a reference; on a wrong id
    // the expectation prints the id that was asked for.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = host.tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The text the host shows for a plain value.
    juce::String textAt (const juce::String& id, float plainValue)
    {
        // Hosts ask for text by normalised value, so the plain value is converted first. The
        // conversion also limits it to the parameter's range, which is why 500 on a 0..127 knob
        // reads as 127. Nothing is stored: the parameter keeps its current value.
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plainValue), 0);
    }

    // Declared before the host on purpose: members are built in order and destroyed in reverse, so
    // JUCE is initialised before the parameter tree exists and is shut down after the tree is
    // gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    HostedLayout host;
};

// One expected integer parameter of a track. The suffix follows "t1_" in the identifier and the
// name follows "T1 " in the display name, so one row serves six tracks. Both range ends are
// inclusive.
struct IntRow
{
    juce::String suffix, name;
    int minValue, maxValue, defaultValue;
};

// The per-track integers after P8, in host order, as documented.
std::vector<IntRow> trackIntRows()
{
    // These 25 rows are followed by 24 LFO rows, 12 velocity and key rows and 2 switches, 63 in
    // total. Row order is host order, so moving a row changes what is tested. LEV comes right
    // after PORT here, whereas slot numbering puts the levels behind the page knobs.
    std::vector<IntRow> rows = {
        { "atk", "ATK", 0, 127, 0 },     { "hold", "HOLD", 0, 127, 0 }, { "dec", "DEC", 0, 127, 100 },
        { "rel", "REL", 0, 127, 64 },    { "dist", "DIST", -64, 63, 0 }, { "vol", "VOL", 0, 127, 100 },
        { "pan", "PAN", -64, 63, 0 },    { "port", "PORT", 0, 127, 0 }, { "lev", "LEV", 0, 127, 100 },
        { "base", "BASE", 0, 127, 0 },   { "wdth", "WDTH", 0, 127, 127 }, { "hpq", "HPQ", 0, 127, 0 },
        { "lpq", "LPQ", 0, 127, 0 },     { "fatk", "FATK", 0, 127, 0 }, { "fdec", "FDEC", 0, 127, 64 },
        { "bofs", "BOFS", 0, 127, 0 },   { "wofs", "WOFS", 0, 127, 0 }, { "eqf", "EQF", 0, 127, 64 },
        { "eqg", "EQG", -64, 63, 0 },    { "srr", "SRR", 0, 127, 0 },   { "dtim", "DTIM", 0, 127, 64 },
        { "dsnd", "DSND", -64, 63, 0 },  { "dfb", "DFB", 0, 127, 40 },  { "dbas", "DBAS", 0, 127, 0 },
        { "dwid", "DWID", 0, 127, 127 },
    };

    // Knob order within an LFO page; with j = 2, "spd" becomes suffix "l2_spd" and name "LFO2
    // SPD".
    const char* const lfoKnobs[] = { "page", "dest", "trig", "wave", "mult", "spd", "intl", "dpth" };

    for (int j = 1; j <= 3; ++j)
        for (auto* knob : lfoKnobs)
            rows.push_back ({ "l" + juce::String (j) + "_" + knob,
                              "LFO" + juce::String (j) + " " + juce::String (knob).toUpperCase(), 0, 127, 0 });

    // The nesting gives vel1, vel2, key1, key2, with PAGE, DEST and ADD inside each, which is the
    // order of assignment indices 0 to 11. ADD alone is signed, from -64 to 63.
    for (auto* source : { "vel", "key" })
        for (int set = 1; set <= 2; ++set)
        {
            const auto stem = juce::String (source) + juce::String (set);
            rows.push_back ({ "asg_" + stem + "_page", stem.toUpperCase() + " PAGE", 0, 127, 0 });
            rows.push_back ({ "asg_" + stem + "_dest", stem.toUpperCase() + " DEST", 0, 127, 0 });
            rows.push_back ({ "asg_" + stem + "_add", stem.toUpperCase() + " ADD", -64, 63, 0 });
        }

    // The two switches are integers with range 0..1, not bool parameters, and start switched on.
    // They come last, as assignments 12 and 13.
    rows.push_back ({ "asg_hpf", "KEY HPF", 0, 1, 1 });
    rows.push_back ({ "asg_lpf", "KEY LPF", 0, 1, 1 });
    return rows;
}

// The host's list holds base-class pointers, which carry no identifier. A parameter of a class
// without one yields an empty string, so the comparison fails with a readable message instead of
// dereferencing null.
juce::String idOf (juce::AudioProcessorParameter* p)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
    return withId != nullptr ? withId->paramID : juce::String();
}
} // namespace

TEST_F (ParameterLayoutTest, HoldsFourHundredFortyNineUniqueParametersInOrder)
{
    const auto& params = host.getParameters();
    // 6 tracks * 72 = 432 parameters, then the kit level, four sequencer and pattern parameters, 6
    // outputs and 6 FX inputs: 432 + 1 + 4 + 12 = 449. ASSERT is used because the fixed indices
    // below need that size.
    ASSERT_EQ (params.size(), 449);

    EXPECT_EQ (idOf (params[0]), "t1_machine");
    EXPECT_EQ (idOf (params[71]), "t1_asg_lpf");
    EXPECT_EQ (idOf (params[72]), "t2_machine");
    EXPECT_EQ (idOf (params[432]), "kit_lev");
    EXPECT_EQ (idOf (params[448]), "t6_src");

    std::set<juce::String> ids;

    for (auto* p : params)
    {
        EXPECT_TRUE (ids.insert (idOf (p)).second) << idOf (p);
        // JUCE takes the version hint into account when it orders Audio Unit parameters, so a
        // different hint on one parameter could move it in such a host.
        EXPECT_EQ (p->getVersionHint(), 1) << idOf (p);
    }
}

TEST_F (ParameterLayoutTest, TrackParametersHaveTheirClassesRangesDefaultsAndNames)
{
    const auto& params = host.getParameters();
    const auto rows = trackIntRows();
    // One machine choice, eight SYNTH knobs and these 63 integers make up the 72 parameters that
    // the index arithmetic relies on.
    ASSERT_EQ (rows.size(), (size_t) 63);

    for (int track = 0; track < 6; ++track)
    {
        const auto prefix = "t" + juce::String (track + 1) + "_";
        const auto namePrefix = "T" + juce::String (track + 1) + " ";
        // The index advances with every parameter read, so the checks cover position as well as
        // content: one extra or missing parameter shifts the rest of the track and fails at once.
        int index = track * 72;

        // The cast tests the concrete class too. It gives null for another class, and ASSERT then
        // ends the test before the pointer is used.
        auto* machine = dynamic_cast<juce::AudioParameterChoice*> (params[index++]);
        ASSERT_NE (machine, nullptr);
        EXPECT_EQ (machine->paramID, prefix + "machine");
        EXPECT_EQ (machine->name, namePrefix + "Machine");
        EXPECT_EQ (machine->choices.size(), 32);
        EXPECT_EQ (machine->getIndex(), 0);

        for (int k = 1; k <= 8; ++k)
        {
            auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[index++]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->paramID, prefix + "p" + juce::String (k));
            EXPECT_EQ (p->name, namePrefix + "P" + juce::String (k));
            EXPECT_EQ (p->range.start, 0.0f);
            EXPECT_EQ (p->range.end, 127.0f);
            // The SYNTH knobs are float parameters, and the interval of 1 makes them snap to whole
            // numbers. A skew of 1 keeps the mapping linear.
            EXPECT_EQ (p->range.interval, 1.0f);
            EXPECT_EQ (p->range.skew, 1.0f);
            // P8 is the tuning knob of machine 0. Its stored 64 is the centre, which the text
            // tests below show as "0".
            EXPECT_EQ (p->get(), k == 8 ? 64.0f : 0.0f); // SW-RAMP's defaults
        }

        for (const auto& row : rows)
        {
            auto* p = dynamic_cast<juce::AudioParameterInt*> (params[index++]);
            ASSERT_NE (p, nullptr) << row.suffix;
            EXPECT_EQ (p->paramID, prefix + row.suffix);
            EXPECT_EQ (p->name, namePrefix + row.name);
            EXPECT_EQ (p->getRange().getStart(), row.minValue) << row.suffix;
            EXPECT_EQ (p->getRange().getEnd(), row.maxValue) << row.suffix;
            EXPECT_EQ (p->get(), row.defaultValue) << row.suffix;
            // The call goes through the base class, where getNumSteps is public. Both ends count,
            // so 0..127 has 128 steps and a 0..1 switch has 2.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getNumSteps(), row.maxValue - row.minValue + 1) << row.suffix;
        }

        // The next track must start exactly here; after track 5 the index is 432, the position of
        // the kit level.
        EXPECT_EQ (index, (track + 1) * 72);
    }
}

TEST_F (ParameterLayoutTest, GlobalParametersFollowTheTracks)
{
    const auto& params = host.getParameters();

    auto* kit = dynamic_cast<juce::AudioParameterInt*> (params[432]);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->name, "Kit LEV");
    EXPECT_EQ (kit->getRange().getStart(), 0);
    EXPECT_EQ (kit->getRange().getEnd(), 127);
    EXPECT_EQ (kit->get(), 100);

    auto* seqOn = dynamic_cast<juce::AudioParameterBool*> (params[433]);
    ASSERT_NE (seqOn, nullptr);
    EXPECT_EQ (seqOn->paramID, "seq_on");
    EXPECT_EQ (seqOn->name, "Seq On");
    EXPECT_TRUE (seqOn->get());

    auto* bpm = dynamic_cast<juce::AudioParameterFloat*> (params[434]);
    ASSERT_NE (bpm, nullptr);
    EXPECT_EQ (bpm->paramID, "seq_bpm");
    EXPECT_EQ (bpm->name, "Seq BPM");
    EXPECT_EQ (bpm->range.start, 20.0f);
    EXPECT_EQ (bpm->range.end, 300.0f);
    // An interval of 0 means no snapping, so fractional tempos survive. An interval of 1 would
    // round 97.25 to 97.
    EXPECT_EQ (bpm->range.interval, 0.0f);
    EXPECT_EQ (bpm->range.skew, 1.0f);
    EXPECT_EQ (bpm->get(), 120.0f);

    auto* pattern = dynamic_cast<juce::AudioParameterChoice*> (params[435]);
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->paramID, "pattern_select");
    EXPECT_EQ (pattern->name, "Pattern");
    ASSERT_EQ (pattern->choices.size(), 128);
    EXPECT_EQ (pattern->choices[0], "A1");
    // Index 17 is one past the start of the second bank of 16, hence "B2".
    EXPECT_EQ (pattern->choices[17], "B2");
    EXPECT_EQ (pattern->choices[127], "H16");
    EXPECT_EQ (pattern->getIndex(), 0);

    auto* change = dynamic_cast<juce::AudioParameterChoice*> (params[436]);
    ASSERT_NE (change, nullptr);
    EXPECT_EQ (change->paramID, "pattern_change");
    EXPECT_EQ (change->name, "Pattern change");
    EXPECT_EQ (change->choices, juce::StringArray ("SEQ", "JUMP"));

    for (int n = 1; n <= 6; ++n)
    {
        // With n from 1 to 6 the outputs take positions 437 to 442 and the inputs 443 to 448. The
        // two groups follow each other and are not paired by track.
        auto* out = dynamic_cast<juce::AudioParameterChoice*> (params[436 + n]);
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->paramID, "t" + juce::String (n) + "_out");
        EXPECT_EQ (out->name, "T" + juce::String (n) + " Output");
        // A track offers the main bus and its own output, so the second label depends on n.
        EXPECT_EQ (out->choices, juce::StringArray ("Main", "Out " + juce::String (n)));
        EXPECT_EQ (out->getIndex(), 0);

        auto* src = dynamic_cast<juce::AudioParameterChoice*> (params[442 + n]);
        ASSERT_NE (src, nullptr);
        EXPECT_EQ (src->paramID, "t" + juce::String (n) + "_src");
        EXPECT_EQ (src->name, "T" + juce::String (n) + " FX input");
        // "Prev" holds index 0, so index k means track k counted from 1. The list is the same for
        // each track and includes the track itself.
        EXPECT_EQ (src->choices, juce::StringArray ("Prev", "T1", "T2", "T3", "T4", "T5", "T6"));
        EXPECT_EQ (src->getIndex(), 0);
    }
}

TEST_F (ParameterLayoutTest, SynthTextsFollowTheTracksMachine)
{
    // The text is worked out when it is asked for: changing machineChoice alters the answer for
    // the same parameter and value without touching the tree. A bipolar knob shows value - 64, so
    // 40 reads as "-24".
    host.machineChoice[0] = 20; // SID-6581: P1 is the bipolar PW
    EXPECT_EQ (textAt ("t1_p1", 40.0f), "-24");

    host.machineChoice[0] = 0;  // SW-RAMP: plain UNIL
    EXPECT_EQ (textAt ("t1_p1", 40.0f), "40");

    host.machineChoice[0] = 17; // GND-NONE
    EXPECT_EQ (textAt ("t1_p1", 40.0f), emDash);

    // Each track reads its own choice.
    host.machineChoice[3] = 20;
    EXPECT_EQ (textAt ("t4_p1", 40.0f), "-24");
    // Track 1 still has machine 17 from the step above, and track 2 was not set and reads as
    // machine 0. A text taken from the wrong track would show up in one of these lines.
    EXPECT_EQ (textAt ("t1_p1", 40.0f), emDash);
    EXPECT_EQ (textAt ("t2_p1", 40.0f), "40");

    struct Case { int machine; const char* id; float value; juce::String text; };
    // The texts come from the machine's knob kind: tuning subtracts 64, an unused knob shows the
    // dash, and flagged knobs use the ratio formats, so machine 8's P1 at 127 gives 127 / 8 =
    // 15.875, shown as "15.9". An unflagged plain knob shows its number. Machines -3, 27 and 40
    // are read as SW-RAMP, so P8 at 64 is its centred tuning.
    const Case cases[] = {
        { 0, "t1_p8", 64.0f, "0" },       { 0, "t1_p8", 0.0f, "-64" },     { 0, "t1_p8", 127.0f, "63" },
        { 0, "t1_p4", 10.0f, emDash },    { 6, "t1_p1", 127.0f, "22.6" },  { 6, "t1_p1", 62.0f, "3" },
        { 8, "t1_p1", 127.0f, "15.9" },   { 8, "t1_p5", 64.0f, "1.0" },    { 8, "t1_p5", 0.0f, "0.06" },
        { 20, "t1_p3", 127.0f, "127" },   // choice knobs show their number to the host
        { 40, "t1_p4", 10.0f, emDash },   // no such machine: the track plays SW-RAMP
        { -3, "t1_p1", 40.0f, "40" },     { 27, "t1_p8", 64.0f, "0" },
    };

    for (const auto& c : cases)
    {
        // Changes track 1 alone, which is why the rows use "t1_" identifiers.
        host.machineChoice[0] = c.machine;
        EXPECT_EQ (textAt (c.id, c.value), c.text) << c.machine << " " << c.id << " " << c.value;
    }
}

TEST_F (ParameterLayoutTest, SteppedAndSwitchTexts)
{
    struct Case { const char* id; float value; const char* text; };
    // Rows that pick a name use the even split of 0..127. With nine pages, 14 * 9 / 127 is 0.99
    // and stays on SYNTH, while 15 gives 1.06 and moves to AMP. DEST and SPD show their number,
    // and ADD and DIST their signed value. For the choice parameters the plain value is the index
    // itself, so 6 on "t5_src" is "T6".
    const Case cases[] = {
        { "t2_asg_hpf", 1.0f, "ON" },     { "t2_asg_hpf", 0.0f, "OFF" },    { "t2_asg_lpf", 1.0f, "ON" },
        { "t2_asg_lpf", 0.0f, "OFF" },    { "t1_l1_wave", 127.0f, "RND" },  { "t1_l1_wave", 126.0f, "RND" },
        { "t1_l1_wave", 0.0f, "TRI" },    { "t1_l2_wave", 12.0f, "iTRI" },  { "t1_l1_page", 127.0f, "PTCH" },
        { "t1_l1_page", 14.0f, "SYNTH" }, { "t1_l1_page", 15.0f, "AMP" },   { "t1_l3_trig", 127.0f, "HALF" },
        { "t1_l3_trig", 0.0f, "FREE" },   { "t1_l1_mult", 127.0f, "2048X" }, { "t1_l1_mult", 0.0f, "1X" },
        { "t1_l1_dest", 127.0f, "127" },  { "t1_l1_spd", 99.0f, "99" },     { "t6_asg_key2_page", 127.0f, "PTCH" },
        { "t6_asg_vel1_dest", 42.0f, "42" }, { "t1_asg_vel1_add", -64.0f, "-64" }, { "t1_dist", -64.0f, "-64" },
        { "kit_lev", 100.0f, "100" },     { "pattern_select", 127.0f, "H16" }, { "t3_out", 1.0f, "Out 3" },
        { "t5_src", 6.0f, "T6" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textAt (c.id, c.value), c.text) << c.id << " " << c.value;

    // No value has been set in this test, so the current text comes from the default of 1. The raw
    // value in the tree must agree with that text.
    EXPECT_EQ (param ("t2_asg_hpf").getCurrentValueAsText(), "ON");
    EXPECT_EQ (param ("t2_asg_lpf").getCurrentValueAsText(), "ON");
    EXPECT_EQ (host.tree.getRawParameterValue ("t2_asg_hpf")->load(), 1.0f);
}

TEST_F (ParameterLayoutTest, MachineChoiceTexts)
{
    // Indices 0 to 26 are named machines and 27 to 31 are free places. The number in a free label
    // counts from 1, so index 27 reads "(free 28)".
    const char* const names[] = { "SW-RAMP", "SW-PWM", "SW-CHOIR", "DP-TABLE", "DP-MORPH", "DP-CHOIR", "FM-DUO",
                                  "FM-TRIO", "FM-SWEEP", "ZO-RUZUR", "FX-PASS", "FX-VERB", "FX-DOUBLE", "FX-COMP",
                                  "FX-RING", "FX-PHASE", "FX-FLANGE", "GND-NONE", "GND-SINE", "GND-NOISE",
                                  "SID-6581", "VO-VOX", "SID-2", "DR-METAL", "VO-ROM", "VO-ROBO", "VO-CHORD",
                                  "(free 28)", "(free 29)", "(free 30)", "(free 31)", "(free 32)" };

    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (textAt ("t1_machine", (float) i), names[i]) << i;
        EXPECT_EQ (textAt ("t6_machine", (float) i), names[i]) << i;
    }
}

TEST_F (ParameterLayoutTest, SeqBpmKeepsFractionalTempos)
{
    auto& bpm = param ("seq_bpm");

    for (float tempo : { 20.0f, 97.25f, 123.45f, 299.9f, 300.0f })
    {
        // The tempo takes the route of host automation: normalised, set, then read from the tree.
        // 97.25 becomes 77.25 / 280, about 0.276, and is mapped back, so the comparison allows a
        // small float error.
        bpm.setValueNotifyingHost (bpm.convertTo0to1 (tempo));
        EXPECT_NEAR (host.tree.getRawParameterValue ("seq_bpm")->load(), tempo, 1.0e-3f);
    }
}

TEST_F (ParameterLayoutTest, OutOfRangeValuesClampToTheRange)
{
    struct Case { const char* id; float normalised; float expected; };
    // The inputs are normalised values outside 0..1, not plain ones, and must store the end of the
    // range. "t1_p3" goes to 127 first and then to 0, so the second row has to move the value. For
    // the machine choice the end is index 31.
    const Case cases[] = {
        { "seq_bpm", 1.5f, 300.0f }, { "seq_bpm", -0.5f, 20.0f }, { "t1_dist", -0.5f, -64.0f },
        { "t1_p3", 2.0f, 127.0f },   { "t1_p3", -1.0f, 0.0f },    { "t1_asg_hpf", 3.0f, 1.0f },
        { "t1_machine", 7.0f, 31.0f },
    };

    for (const auto& c : cases)
    {
        param (c.id).setValueNotifyingHost (c.normalised);
        EXPECT_EQ (host.tree.getRawParameterValue (c.id)->load(), c.expected) << c.id;
    }

    // A plain value beyond the range shows the text of the range's end.
    EXPECT_EQ (textAt ("t1_p1", 500.0f), "127");
    EXPECT_EQ (textAt ("t1_l1_wave", 900.0f), "RND");

    // Asked directly, the SYNTH text clamps the value and the machine.
    EXPECT_EQ (synthParamText (0, 0, 500.0f), "127");
    // The arguments are machine, knob, value. -20 clamps to 0 and the tuning knob shows 0 - 64.
    EXPECT_EQ (synthParamText (0, 7, -20.0f), "-64");
    // Machine 99 gives the dash of SW-RAMP's unused P4, the same result the host showed for
    // machine 40 above.
    EXPECT_EQ (synthParamText (99, 3, 5.0f), emDash);
    EXPECT_EQ (synthParamText (0, 8, 5.0f), "");
    // Knob 5 is SPD, which has no named choices. The empty text marks that case, and the host text
    // for SPD is the plain number, as the "99" row showed.
    EXPECT_EQ (lfoChoiceText (5, 50.0f), "");
}
