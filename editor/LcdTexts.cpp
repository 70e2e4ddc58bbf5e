/*
 * Turns note numbers, pads and small codes into the short texts of the LCD. The table functions
 * return pointers to string literals, which stay valid for the whole run, and answer an
 * out-of-range code with a fallback text instead of reading past their table. nomPad depends on
 * its bank only during the call, as it returns its own string.
 */
#include "editor/LcdTexts.h"

#include "engine/Banque.h"
#include "engine/RomBank.h"

#include <cmath>

namespace zanto::ui::plaque
{
juce::String texteAfficheable (const juce::String& texte)
{
    juce::String sortie;
    sortie.preallocateBytes ((size_t) texte.length());
    for (auto c : texte.toUpperCase())
    {
        // Tested after upper-casing, so an accented letter still falls outside A to Z and becomes
        // "-".
        const bool garde = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || juce::String ("<>/-+:.%* ").containsChar (c);
        sortie += garde ? juce::String::charToString (c) : juce::String ("-");
    }
    return sortie;
}

juce::String nomNote (int note)
{
    static const char* const noms[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = juce::jlimit (0, 127, note);
    return juce::String (noms[n % 12]) + juce::String (n / 12 - 1);
}

juce::String nomPad (int note, const Banque* banque)
{
    // Floor, not integer division, keeps the pad within 0..23 below 48 too: note 47 gives octave
    // -1 and pad 23, where truncation would give octave 0 and pad -1.
    const int octave = (int) std::floor ((note - 48) / 24.0);
    const int pad = note - 48 - 24 * octave;

    juce::String nom;
    if (banque != nullptr)
        nom = pad < (int) banque->samples.size() ? juce::String::fromUTF8 (banque->samples[(size_t) pad].name.c_str())
                                                 : juce::String ("--");
    else
        nom = romSounds[pad].name;

    if (octave != 0)
        nom << (octave > 0 ? "+" : "-") << std::abs (octave);
    return nom;
}

const char* nomVitesse (int code)
{
    static const char* const noms[7] = { "1/4X", "1/2X", "1X", "2X", "3/4X", "3/2X", "1/8X" };
    // The mask drops the higher bits and leaves no negative value, so only the upper end needs a
    // test.
    const int c = code & 0xff;
    return c < 7 ? noms[c] : "1X";
}

const char* nomEditionPas (int code)
{
    static const char* const noms[5] = { "", "MUTE", "ACCENT", "SLIDE", "SWING" };
    return code >= 0 && code < 5 ? noms[code] : "";
}

const char* nomDeclencheur (int code)
{
    static const char* const noms[4] = { "ALL", "AMP", "FILTER", "LFO" };
    return code >= 0 && code < 4 ? noms[code] : "ALL";
}

const char* nomPortee (int code)
{
    static const char* const noms[3] = { "NOTE", "PAGE", "TRACK" };
    // The fourth name, "PATTERN", lives here and not in the table: code 3 and every other code
    // outside 0..2 give it.
    return code >= 0 && code < 3 ? noms[code] : "PATTERN";
}

const char* nomDirection (int code)
{
    static const char* const noms[4] = { "FWD", "REV", "PING", "RND" };
    return code >= 0 && code < 4 ? noms[code] : "FWD";
}

const char* nomCondition (int code)
{
    static const char* const noms[16] = { "ALWAYS", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4",
                                          "3:4", "4:4", "FILL", "NOT FILL", "PRE", "NOT PRE", "1ST", "NOT 1ST" };
    return code >= 0 && code < 16 ? noms[code] : "ALWAYS";
}
} // namespace zanto::ui::plaque
