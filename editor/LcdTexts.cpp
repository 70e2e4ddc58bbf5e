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
} // namespace zanto::ui::plaque
