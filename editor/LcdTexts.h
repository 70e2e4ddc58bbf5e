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
} // namespace zanto::ui::plaque
