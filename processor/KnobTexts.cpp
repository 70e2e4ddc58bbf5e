/*
 * Turns track settings and raw encoder values into the short texts and choice positions that the
 * knobs show. For the arpeggiator knobs, one switch gives a zero-based choice and a matching
 * switch gives the text, both reading the same Piste fields. The hold and destination texts
 * instead clamp a raw 0..127 value, scale it to a number of equal bands and truncate to pick one.
 * Nothing here keeps state between calls.
 */
#include "KnobTexts.h"

#include "engine/ParamSlots.h"

#include <algorithm>

namespace zanto
{
namespace
{
const char* const arpLabels[8] = { "SPD", "MODE", "PLAY", "RNGE", "OJMP", "LEN", "TRIG", "ARP" };
// Indexed by knob like arpLabels; SPD's 127 choices match the indices 0..126 that arpKnobIndex
// returns.
constexpr int arpChoiceCounts[8] = { 127, 3, 5, 4, 8, 16, 8, 2 };

// Hold lengths in steps of the fourteen notches; 0 is off, -1 holds forever.
constexpr int holdNotches[14] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 32, 64, -1 };

// Clamps to 0..127; NaN reads as 0.
float clampRaw (float raw) noexcept
{
    // NaN fails the first comparison and takes the 0 branch, so it never reaches the callers'
    // casts to int, which would be undefined.
    return raw > 0.0f ? (raw < 127.0f ? raw : 127.0f) : 0.0f;
}

bool isArpKnob (int knob) noexcept { return knob >= 0 && knob < 8; }
} // namespace

int arpKnobChoiceCount (int knob) noexcept
{
    return isArpKnob (knob) ? arpChoiceCounts[knob] : 0;
}

int arpKnobIndex (const Piste& piste, int knob) noexcept
{
    switch (knob)
    {
        case 0: return std::clamp<int> (piste.arpSpeed, 1, 127) - 1;
        case 1: return std::clamp<int> (piste.arpMode, 1, 3) - 1;
        case 2: return std::clamp<int> (piste.arpOrder, 0, 4);
        case 3: return arpOctaveCount (piste.arpRange) - 1;
        case 4: return std::min<int> (piste.arpJump, 7);
        case 5: return std::clamp<int> (piste.arpLength, 1, 16) - 1;
        // The three flags form a bit mask 0..7: amp and LFO without filter give 1 + 4 = 5, which
        // arpKnobText shows as "A-L".
        case 6: return (piste.arpTrigAmp ? 1 : 0) | (piste.arpTrigFilter ? 2 : 0) | (piste.arpTrigLfo ? 4 : 0);
        case 7: return piste.arpActiveMode != 0 ? 1 : 0;
        default: return 0;
    }
}

juce::String arpKnobLabel (int knob)
{
    return arpLabels[juce::jlimit (0, 7, knob)];
}

juce::String arpKnobText (const Piste& piste, int knob)
{
    switch (knob)
    {
        case 0: return juce::String ((int) piste.arpSpeed);
        case 1:
            switch (piste.arpMode)
            {
                case 1: return "KEY";
                case 2: return "SID";
                case 3: return "ADD";
                default: return "OFF";
            }
        case 2:
            switch (piste.arpOrder)
            {
                case 1: return "UP";
                case 2: return "DOWN";
                case 3: return "CYCL";
                case 4: return "RND";
                default: return "TRUE";
            }
        case 3: return juce::String (arpOctaveCount (piste.arpRange)) + "OCT";
        case 4: return juce::String ((int) piste.arpJump);
        case 5: return juce::String ((int) piste.arpLength);
        case 6:
            return juce::String (piste.arpTrigAmp ? "A" : "-") + (piste.arpTrigFilter ? "F" : "-")
                   + (piste.arpTrigLfo ? "L" : "-");
        case 7: return piste.arpActiveMode != 0 ? "ON" : "OFF";
        default: return {};
    }
}

juce::String holdNotchText (float raw)
{
    // Each notch spans about 9 raw units: 64 gives 7.05, so notch 7. Raw 127 gives exactly 14, one
    // past the table, which the limit brings back to 13.
    const auto index = juce::jlimit (0, 13, (int) (clampRaw (raw) / 127.0f * 14.0f));
    const int notch = holdNotches[index];

    if (notch == 0)
        return "OFF";

    return notch < 0 ? juce::String ("INF") : juce::String (notch);
}

juce::String destinationText (float pageRaw, float destRaw, int machine)
{
    const int page = (int) (clampRaw (pageRaw) / 127.0f * 9.0f); // 9 only at the very top, read as PTCH
    // Eight equal bands: raw 64 gives 4.03, so 4; only raw 127 reaches 8 and needs the limit.
    const int dest = juce::jlimit (0, 7, (int) (clampRaw (destRaw) / 127.0f * 8.0f));

    if (page >= kPagePtch)
        return lfoMultiplierName (dest);

    if (page == kPageMidi)
        return "MIDI";

    return knobLabel (page, dest, machine);
}

juce::String transposeText (int semitones)
{
    // Only positive values need a sign added; a negative number brings its own and 0 stays bare.
    return semitones > 0 ? "+" + juce::String (semitones) : juce::String (semitones);
}

} // namespace zanto
