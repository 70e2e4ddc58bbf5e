#pragma once

#include "engine/Motif.h"

#include <juce_core/juce_core.h>

namespace zanto
{

/*  The texts and choice positions the encoders show where they do not come
    from a host parameter's own text: the arpeggiator settings of the ARP
    page, the HOLD notches of the AMP page, the destination of an LFO or a
    modulation assignment, and a transposition.

    Pure functions of their arguments (and the machine registry): any
    thread. The String ones allocate.
*/

/** The number of choices of ARP-page knob 0..7 (SPD 127, MODE 3, PLAY 5,
    RNGE 4, OJMP 8, LEN 16, TRIG 8, ARP 2); 0 for any other knob. */
int arpKnobChoiceCount (int knob) noexcept;

/** The choice 0..count-1 that ARP-page knob 0..7 shows for a track's
    settings; out-of-range settings read as the nearest choice. 0 for any
    other knob. */
int arpKnobIndex (const Piste& piste, int knob) noexcept;

/** "SPD", "MODE", "PLAY", "RNGE", "OJMP", "LEN", "TRIG", "ARP"; the knob is
    clamped to 0..7. */
juce::String arpKnobLabel (int knob);

/** What ARP-page knob 0..7 reads for a track's settings ("KEY", "2OCT",
    "AF-", "ON"); empty for any other knob. */
juce::String arpKnobText (const Piste& piste, int knob);

/** The AMP page's HOLD knob at a raw value 0..127: one of fourteen notches,
    "OFF", 1..8, 12, 16, 32, 64 steps, or "INF" for the top notch. */
juce::String holdNotchText (float raw);

/** The destination that a page value and a destination value (both raw
    0..127) name for a machine: a knob label of the page, "MIDI", or a pitch
    range ("1/8OCT" .. "16OCT") for the PTCH page. */
juce::String destinationText (float pageRaw, float destRaw, int machine);

/** A transposition in semitones: "+5", "0", "-12". */
juce::String transposeText (int semitones);

} // namespace zanto
