/*
 * Builds the complete list of host parameters, with their identifiers, names, ranges, defaults and
 * display texts. createParameterLayout adds each track through addTrack, then the kit, sequencer
 * and pattern parameters, then the per-track routing choices. Identifiers come mostly from the
 * ParamSlots builders, so the slot numbering there resolves to what is registered here. Synth knob
 * texts read the track's current machine from an atomic at display time, so those atomics must
 * outlive the parameters.
 */
#include "ParameterLayout.h"

#include "ParamSlots.h"
#include "machines/MachineRegistry.h"

#include <cmath>

namespace zanto
{
namespace
{
// The lengths of these three tables are repeated as literals in lfoChoiceText; adding an entry
// means raising the count there, and it also shifts which knob values select the existing entries.
const char* const lfoTrigNames[] = { "FREE", "TRIG", "HOLD", "ONE", "HALF" };
const char* const lfoWaveNames[] = { "TRI", "iTRI", "SAW", "iSAW", "SQR", "iSQR", "EXP", "iEXP", "RMP", "iRMP", "RND" };
const char* const lfoMultNames[] = { "1X", "2X", "4X", "8X", "16X", "32X", "64X", "128X", "256X", "512X", "1024X", "2048X" };

// One row of a page's range table. The row's position is the knob index passed to paramId, so it
// must follow the suffix order in ParamSlots.cpp.
struct IntKnob
{
    const char* name; // after the track prefix and, for LFOs, "LFO<j> "
    int minValue, maxValue, defaultValue;
};

// Host names and ranges of the AMP/LEV, FLTR and FX integers, in layout order.
// The identifiers come from the page suffix builders; FLTR's envelope knobs
// are named FATK and FDEC here although the panel labels them ATK and DEC.
const IntKnob ampKnobs[] = { { "ATK", 0, 127, 0 },   { "HOLD", 0, 127, 0 }, { "DEC", 0, 127, 100 }, { "REL", 0, 127, 64 },
                             { "DIST", -64, 63, 0 }, { "VOL", 0, 127, 100 }, { "PAN", -64, 63, 0 }, { "PORT", 0, 127, 0 } };
const IntKnob fltrKnobs[] = { { "BASE", 0, 127, 0 }, { "WDTH", 0, 127, 127 }, { "HPQ", 0, 127, 0 },  { "LPQ", 0, 127, 0 },
                              { "FATK", 0, 127, 0 }, { "FDEC", 0, 127, 64 },  { "BOFS", 0, 127, 0 }, { "WOFS", 0, 127, 0 } };
const IntKnob fxKnobs[] = { { "EQF", 0, 127, 64 },  { "EQG", -64, 63, 0 }, { "SRR", 0, 127, 0 }, { "DTIM", 0, 127, 64 },
                            { "DSND", -64, 63, 0 }, { "DFB", 0, 127, 40 }, { "DBAS", 0, 127, 0 }, { "DWID", 0, 127, 127 } };

juce::String choiceText (const char* const* texts, int count, float value)
{
    // knobChoiceIndex keeps the index within 0..count - 1, so this is in bounds as long as count
    // matches the table and is at least 1.
    return texts[knobChoiceIndex (value, count)];
}

juce::String pageChoiceText (float value)
{
    // Spreads all nine destinations, MIDI and PTCH included, over 0..127: 64 gives 4.54, index 4,
    // "LFO1".
    return pageName (knobChoiceIndex (value, kNumDestinationPages));
}

int roundedKnob (float value)
{
    const float v = value > 0.0f ? (value < 127.0f ? value : 127.0f) : 0.0f; // NaN reads as 0
    // Rounds to nearest, with halves going up in this range, whereas the choice lookup truncates.
    return (int) std::lround (v);
}

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using IntTextFunction = std::function<juce::String (int, int)>;

void addInt (Layout& layout, const juce::String& id, const juce::String& name,
             int minValue, int maxValue, int defaultValue, IntTextFunction text = nullptr)
{
    auto attributes = juce::AudioParameterIntAttributes();

    // Without a text function the attributes stay at their defaults and JUCE shows the plain
    // number.
    if (text != nullptr)
        attributes = attributes.withStringFromValueFunction (std::move (text));

    // The 1 is JUCE's parameter version hint, shared by all parameters in this layout.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name,
                                                           minValue, maxValue, defaultValue, attributes));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices)
{
    // The final 0 makes the first entry the default of every choice parameter, so the order of the
    // strings matters.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, 0));
}

// Adds one track's parameters. The order of the blocks is the order in which they get their
// parameter indexes, so moving one renumbers whatever follows it.
void addTrack (Layout& layout, int track, const std::atomic<int>& machineChoice)
{
    const auto prefix = "T" + juce::String (track + 1) + " ";

    addChoice (layout, trackMachineId (track), prefix + "Machine", machineChoiceNames());

    for (int k = 0; k < 8; ++k)
    {
        // Captures the atomic's address and not its value, so the text follows later machine
        // changes without rebuilding the layout. The second argument, the host's length limit, is
        // ignored.
        auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [choice = &machineChoice, k] (float value, int)
            {
                return synthParamText (choice->load(), k, value);
            });

        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { synthParamId (track, k), 1 },
                                                                 prefix + "P" + juce::String (k + 1),
                                                                 juce::NormalisableRange<float> (0.0f, 127.0f, 1.0f, 1.0f),
                                                                 machineParamDefault (0, k), attributes));
    }

    for (int k = 0; k < 8; ++k)
        addInt (layout, paramId (track, kPageAmp, k), prefix + ampKnobs[k].name,
                ampKnobs[k].minValue, ampKnobs[k].maxValue, ampKnobs[k].defaultValue);

    // The level sits between AMP and FLTR in the layout, although its slot comes after all page
    // slots.
    addInt (layout, paramIdLev (track), prefix + "LEV", 0, 127, 100);

    for (int k = 0; k < 8; ++k)
        addInt (layout, paramId (track, kPageFltr, k), prefix + fltrKnobs[k].name,
                fltrKnobs[k].minValue, fltrKnobs[k].maxValue, fltrKnobs[k].defaultValue);

    for (int k = 0; k < 8; ++k)
        addInt (layout, paramId (track, kPageFx, k), prefix + fxKnobs[k].name,
                fxKnobs[k].minValue, fxKnobs[k].maxValue, fxKnobs[k].defaultValue);

    for (int lfo = 0; lfo < 3; ++lfo)
    {
        const auto lfoPrefix = prefix + "LFO" + juce::String (lfo + 1) + " ";

        for (int k = 0; k < 8; ++k)
        {
            IntTextFunction text;

            // Probes with 0 to learn whether the knob has texts. PAGE, TRIG, WAVE and MULT do;
            // DEST, SPD, INTL and DPTH leave the function null and show numbers.
            if (lfoChoiceText (k, 0.0f).isNotEmpty())
                text = [k] (int value, int) { return lfoChoiceText (k, (float) value); };

            // Machine 0 is a placeholder argument: knobLabel does not read it for LFO pages. Names
            // come out as "T1 LFO2 SPD".
            addInt (layout, lfoParamId (track, lfo, k), lfoPrefix + knobLabel (kPageLfo1 + lfo, k, 0),
                    0, 127, 0, std::move (text));
        }
    }

    static const char* const assignSets[] = { "VEL1 ", "VEL2 ", "KEY1 ", "KEY2 " };

    for (int a = 0; a < 12; ++a)
    {
        // Must split the index the same way as assignParamId. For 7, a / 3 is 2 and a % 3 is 1, so
        // the name "KEY1 DEST" goes with the identifier ending in "asg_key1_dest".
        const int field = a % 3; // PAGE, DEST, ADD
        const auto name = prefix + assignSets[a / 3] + (field == 0 ? "PAGE" : field == 1 ? "DEST" : "ADD");

        // Only PAGE has texts. DEST is a plain 0..127 and ADD is signed, -64..63.
        if (field == 0)
            addInt (layout, assignParamId (track, a), name, 0, 127, 0,
                    [] (int value, int) { return pageChoiceText ((float) value); });
        else
            addInt (layout, assignParamId (track, a), name, field == 2 ? -64 : 0, field == 2 ? 63 : 127, 0);
    }

    // Both switches are integers limited to 0..1 and default to on, so they are added through
    // addInt like the other assignments and only their text looks like a toggle.
    const auto onOff = [] (int value, int) { return juce::String (value != 0 ? "ON" : "OFF"); };
    addInt (layout, assignParamId (track, kAssignHpf), prefix + "KEY HPF", 0, 1, 1, onOff);
    addInt (layout, assignParamId (track, kAssignLpf), prefix + "KEY LPF", 0, 1, 1, onOff);
}
} // namespace

juce::String synthParamText (int machine, int knob, float value)
{
    // Needed before the lookup, because a negative knob would turn into a huge index in the cast
    // to size_t.
    if (knob < 0 || knob > 7)
        return {};

    const auto& p = machineInfo (usableMachineIndex (machine)).params[(size_t) knob];

    if (p.kind == kKnobUnused)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // Comes before the flag test, so a bipolar knob shows its signed number whatever its flag: 0
    // reads -64, 64 reads 0 and 127 reads 63.
    if (p.kind == kKnobBipolar)
        return juce::String (roundedKnob (value) - 64);

    if (p.flag != kFlagNone)
        return machineValueText (p.flag, value);

    // Choice texts are not consulted here: a stepped knob that is neither bipolar nor flagged
    // shows its rounded number, and its text comes from knobChoiceText.
    return juce::String (roundedKnob (value));
}

juce::String lfoChoiceText (int knob, float value)
{
    switch (knob)
    {
        case 0:  return pageChoiceText (value);
        case 2:  return choiceText (lfoTrigNames, 5, value);
        case 3:  return choiceText (lfoWaveNames, 11, value);
        case 4:  return choiceText (lfoMultNames, 12, value);
        // An empty result means the knob has no texts; addTrack relies on this to tell the two
        // kinds apart.
        default: return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout
    createParameterLayout (const std::array<std::atomic<int>, 6>& machineChoice)
{
    Layout layout;

    // Each track binds to its own array element by reference, so the array must stay at the same
    // address while the parameters exist.
    for (int track = 0; track < kNumTracks; ++track)
        addTrack (layout, track, machineChoice[(size_t) track]);

    // The literal must match the one slotParamId returns for the kit level slot.
    addInt (layout, "kit_lev", "Kit LEV", 0, 127, 100);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "seq_on", 1 }, "Seq On", true));
    // An interval of 0 leaves the tempo continuous, unlike the synth knobs, which step by 1.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "seq_bpm", 1 }, "Seq BPM",
                                                             juce::NormalisableRange<float> (20.0f, 300.0f, 0.0f, 1.0f), 120.0f));

    juce::StringArray patterns;
    // Names run A1 to H16, so the choice index is the pattern number itself.
    for (int i = 0; i < 128; ++i)
        patterns.add (patternName (i));

    addChoice (layout, "pattern_select", "Pattern", patterns);
    addChoice (layout, "pattern_change", "Pattern change", { "SEQ", "JUMP" });

    // Routing is added in loops of its own after the global parameters, not in addTrack, so it
    // does not sit beside the other parameters of its track.
    for (int track = 0; track < kNumTracks; ++track)
        addChoice (layout, paramIdOut (track), "T" + juce::String (track + 1) + " Output",
                   { "Main", "Out " + juce::String (track + 1) });

    for (int track = 0; track < kNumTracks; ++track)
        addChoice (layout, paramIdSrc (track), "T" + juce::String (track + 1) + " FX input",
                   { "Prev", "T1", "T2", "T3", "T4", "T5", "T6" });

    return layout;
}

} // namespace zanto
