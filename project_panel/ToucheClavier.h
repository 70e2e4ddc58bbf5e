#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zanto::ui
{
/*  The key caps of the SHORTCUTS page's on-screen keyboard, in an AZERTY or
    a QWERTY layout, and the built-in functions the editor gives keys.

    A cap stands for the key code the framework delivers on this platform
    when that key is pressed, so binding a command to a cap binds the key the
    editor's keyboard handler will see: the special keys by the framework's
    KeyPress constants, character keys by the character the key types
    unshifted (on Windows the framework gives letters as their capital).
    Modifiers have negative codes of their own and never carry a command.

    Plain data and pure functions; message thread (they allocate text). */
struct ToucheClavier
{
    juce::String libelle;            // printed at the top left ("A", "ESC", "F5", "←")
    int code = 0;                    // the key code it stands for
    juce::Rectangle<int> zone;       // the cap
    juce::Rectangle<int> zone2;      // lower part of the L-shaped AZERTY RETURN; empty otherwise
    bool modificateur = false;       // CAPS, SHIFT, FN, CTRL, OPTION, CMD
};

/** The codes of the modifier caps. */
namespace codesModificateurs
{
constexpr int shift = -1, caps = -2, ctrl = -3, option = -4, cmd = -5, fn = -6;
}

/** The key code this platform's framework gives the key that types c
    unshifted: a letter as typed in lower case (its capital on Windows),
    any other character as itself. */
int codeCaractere (juce::juce_wchar c);

/** The caps of a whole keyboard laid into zone: a function-key row, then
    five rows of 14.5 key units, in the order they are drawn and hit-tested. */
std::vector<ToucheClavier> construitTouches (juce::Rectangle<int> zone, bool azerty);

/** The editor's own use of the key with that code, as a cap's bottom text
    ("PLAY / STOP", "MUTE T3", "NOTE C#"); empty when it has none. */
juce::String nomFonctionTouche (int code);
} // namespace zanto::ui
