#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace zanto
{

/*  The computer-keyboard shortcuts: 32 bindings of a key code to a panel
    control, named by its command name ("mute1", "step1", "pageSynth", ...),
    the names MIDI learn uses too.

    Key codes are the framework's key codes of a key press: for character
    keys the character itself (233 for the key that types é).

    Plain data and pure functions; the processor keeps one table and saves it
    in "Shortcuts.xml" after every change. Message thread (the functions that
    take or return text allocate).
*/

/** One binding; free when the control is empty and the code 0. */
struct ShortcutEntry
{
    juce::String control;
    int keyCode = 0;

    bool isFree() const noexcept { return keyCode == 0; }
    void clear() { control = {}; keyCode = 0; }
};

constexpr int kNumShortcuts = 32;

struct ShortcutTable
{
    std::array<ShortcutEntry, kNumShortcuts> entries;

    /** The key code of the first entry with a code whose control is exactly
        control; 0 when none. */
    int keyFor (const juce::String& control) const;

    /** The control of the first entry with this non-zero code; empty otherwise. */
    juce::String controlFor (int code) const;

    /** Frees every entry bound to this code or this control, then puts the
        pair into the first free entry. False, changing nothing, for an empty
        control, a zero code, or when all 32 entries stay taken. */
    bool bind (const juce::String& control, int code);

    /** Frees every entry whose control is exactly control. */
    void unbind (const juce::String& control);

    /** All free, then the six defaults in entries 0..5: the unshifted digit
        row 1..6 of the French AZERTY keyboard mutes tracks 1 to 6. */
    void setDefaults();

    void clearAll();

    /** SHORTCUTS with one KEY ("controle", "code") per bound entry, in
        index order. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Replaces the table by the KEY children of root (whatever its tag), in
        document order, skipping those without a control, until 32 are
        taken. Duplicates and code 0 are taken as they stand. */
    void readXml (const juce::XmlElement& root);

    bool operator== (const ShortcutTable& other) const;
};

/** "Shortcuts.xml" in the settings folder. */
juce::File shortcutsFile();

/** The text a key code is shown as: the character itself for codes
    176..63231, otherwise the framework's description of a key press with
    that code (names for special keys). */
juce::String keyCodeText (int code);

} // namespace zanto
