#pragma once

#include "engine/Motif.h"

#include <juce_core/juce_core.h>

namespace zanto
{

/*  How large a state document can be: the bounds its readers apply, taken
    from the largest state the writer can make, so that whatever the
    instrument saves it also loads again.

    The patterns are nearly all of it. Each part below is the longest text
    the writer gives it, with every field at its longest: indented lines
    with CR LF ends, as preset files are written (a host chunk is one line
    and smaller), and lock values and velocities in the longest form the
    framework writes a number of 0..1 in (22 characters, "0.0000" and
    sixteen more digits). */
constexpr int kMaxStateDepth = 32; // a state nests 5 deep (ZANTO MOTIF PISTE PAS VERROU)

constexpr juce::int64 kLongestLockLine = 72;       // a VERROU with "cible", "valeur" and "ref"
constexpr juce::int64 kLongestStepLines = 240;     // PAS with every attribute, and its end tag
constexpr juce::int64 kLongestTrackLines = 512;    // PISTE with "swingpas", ARP with every list, the end tag
constexpr juce::int64 kLongestPatternLines = 6144; // MOTIF, VERROUS locking all 426 slots and six machines, the end tag

// Everything else: the PARAM elements, 200 song rows, 112 learn slots and
// 32 shortcuts with names of 255 characters and six bank names as long,
// each character of a name written as up to ten bytes ("&#1114111;").
constexpr juce::int64 kLongestRestOfState = 2 * 1024 * 1024;

constexpr juce::int64 kLargestStateBytes =
    kMotifBankSize * (kLongestPatternLines
                      + kTracksPerMotif * (kLongestTrackLines
                                           + kStepsPerPiste * (kLongestStepLines + kLocksPerStep * kLongestLockLine)))
    + kLongestRestOfState;

/** The largest preset or state file that is read: twice the largest state,
    for a file that an editor re-indented, gave other line ends or saved
    again as UTF-16. A file beyond it is not one of ours and is not read
    into memory. */
constexpr juce::int64 kMaxStateFileBytes = 2 * kLargestStateBytes;

} // namespace zanto
