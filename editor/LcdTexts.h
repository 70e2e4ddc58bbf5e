#pragma once

#include <juce_core/juce_core.h>

namespace zanto
{
class Banque;
}

/*  Texts as the LCD writes them: upper case, from the characters its glyphs
    cover. Pure functions; any thread. */
namespace zanto::ui::plaque
{
/** Upper case; ASCII letters, digits and "<>/-+:.%* " kept, every other
    character (non-ASCII ones too) becomes "-". */
juce::String texteAfficheable (const juce::String& texte);

/** "C4" for note 60, "C-1" for 0 (clamped to 0..127). */
juce::String nomNote (int note);

/** The pad a note plays on a ZO-RUZUR track: the bank's sample name ("--"
    past its samples), the built-in kit's name without a bank, followed by
    "+1" or "-1" (and so on) for notes outside 48..71. */
juce::String nomPad (int note, const Banque* banque);

/** The name tables of the LCD and the status texts, by code. */
const char* nomVitesse (int code);       // a track's step rate, "1/4X" .. "1/8X" (low byte of the code)
const char* nomEditionPas (int code);    // what the step keys toggle: "", "MUTE", "ACCENT", "SLIDE", "SWING"
const char* nomDeclencheur (int code);   // the trigger the step keys toggle: "ALL", "AMP", "FILTER", "LFO"
const char* nomPortee (int code);        // what a copy or clear reaches: "NOTE", "PAGE", "TRACK", "PATTERN"
const char* nomDirection (int code);     // a track's play direction: "FWD", "REV", "PING", "RND"

/** A step's trigger condition 0..15 ("ALWAYS", "1:2" .. "NOT 1ST"); "ALWAYS" above. */
const char* nomCondition (int code);
} // namespace zanto::ui::plaque
