#include "project_panel/ToucheClavier.h"

#include <cmath>

namespace zanto::ui
{
namespace
{
constexpr float kUnites = 14.5f;        // key units across a row
constexpr float kPartRangee0 = 0.12f;   // the function-key row's share of the height

/** Rounded to the nearest integer, halves to even (the default rounding mode). */
int arrondi (float v) { return (int) std::nearbyint (v); }

/** Lays caps into the keyboard's area: columns and widths in key units. */
struct Trace
{
    Trace (juce::Rectangle<int> zone, std::vector<ToucheClavier>& sortie)
        : z (zone), touches (sortie),
          u ((float) zone.getWidth() / kUnites),
          t ((float) zone.getHeight() * kPartRangee0),
          r (((float) zone.getHeight() - t) / 5.0f)
    {
    }

    float hauteurRangee (int k) const { return k == 0 ? t : r; }
    float hautRangee (int k) const { return k == 0 ? (float) z.getY() : (float) z.getY() + t + (float) (k - 1) * r; }

    juce::Rectangle<int> rect (int k, float c, float w, float dy, float dh) const
    {
        // Single precision throughout, as the cap geometry is defined.
        return { arrondi (u * c + (float) z.getX() + 2.0f),
                 arrondi (hautRangee (k) + dy + 2.0f),
                 arrondi (std::max (0.0f, u * w - 4.0f)),
                 arrondi (std::max (0.0f, dh - 4.0f)) };
    }

    void touche (int k, float c, float w, const juce::String& libelle, int code, bool modificateur = false)
    {
        toucheDecalee (k, c, w, 0.0f, hauteurRangee (k), libelle, code, modificateur);
    }

    void toucheDecalee (int k, float c, float w, float dy, float dh, const juce::String& libelle, int code,
                        bool modificateur = false)
    {
        touches.push_back ({ libelle, code, rect (k, c, w, dy, dh), {}, modificateur });
    }

    /** One 1-unit cap per character from column c; returns the column after the last. */
    float suite (int k, float c, const juce::String& caracteres)
    {
        for (auto p = caracteres.getCharPointer(); ! p.isEmpty(); ++p)
        {
            touche (k, c, 1.0f, juce::String::charToString (*p), codeCaractere (*p));
            c += 1.0f;
        }
        return c;
    }

    juce::Rectangle<int> z;
    std::vector<ToucheClavier>& touches;
    float u, t, r;
};

juce::String depuisUtf8 (const char* texte) { return juce::String (juce::CharPointer_UTF8 (texte)); }
} // namespace

int codeCaractere (juce::juce_wchar c)
{
#if JUCE_WINDOWS
    return (int) juce::CharacterFunctions::toUpperCase (c);
#else
    // X11 delivers the character the key types; unshifted, a letter is small.
    return (int) juce::CharacterFunctions::toLowerCase (c);
#endif
}

std::vector<ToucheClavier> construitTouches (juce::Rectangle<int> zone, bool azerty)
{
    using namespace codesModificateurs;
    using juce::KeyPress;

    std::vector<ToucheClavier> touches;
    Trace k (zone, touches);

    k.touche (0, 0.0f, 1.5f, "ESC", KeyPress::escapeKey);
    for (int i = 0; i < 12; ++i)
        k.touche (0, 1.5f + (float) i * 13.0f / 12.0f, 13.0f / 12.0f, "F" + juce::String (i + 1), KeyPress::F1Key + i);

    if (! azerty)
    {
        const float fin1 = k.suite (1, 0.0f, "`1234567890-=");
        k.touche (1, fin1, kUnites - fin1, "DELETE", KeyPress::backspaceKey);

        k.touche (2, 0.0f, 1.5f, "TAB", KeyPress::tabKey);
        k.suite (2, 1.5f, "QWERTYUIOP[]\\");

        k.touche (3, 0.0f, 1.75f, "CAPS", caps, true);
        const float fin3 = k.suite (3, 1.75f, "ASDFGHJKL;'");
        k.touche (3, fin3, kUnites - fin3, "RETURN", KeyPress::returnKey);

        k.touche (4, 0.0f, 2.25f, "SHIFT", shift, true);
        k.suite (4, 2.25f, "ZXCVBNM,./");
        k.touche (4, 12.25f, 2.25f, "SHIFT", shift, true);
    }
    else
    {
        // @ & é " ' ( § è ! ç à ) -
        k.suite (1, 0.0f, depuisUtf8 ("@&\xc3\xa9\"'(\xc2\xa7\xc3\xa8!\xc3\xa7\xc3\xa0)-"));
        k.touche (1, 13.0f, 1.5f, "DELETE", KeyPress::backspaceKey);

        k.touche (2, 0.0f, 1.5f, "TAB", KeyPress::tabKey);
        k.suite (2, 1.5f, "AZERTYUIOP^$");

        k.touche (3, 0.0f, 1.75f, "CAPS", caps, true);
        k.suite (3, 1.75f, depuisUtf8 ("QSDFGHJKLM\xc3\xb9`"));

        // The L-shaped RETURN: its top in row 2, its narrower foot in row 3.
        ToucheClavier entree { "RETURN", KeyPress::returnKey, k.rect (2, 13.5f, 1.0f, 0.0f, k.r), k.rect (3, 13.75f, 0.75f, 0.0f, k.r), false };
        touches.push_back (entree);

        k.touche (4, 0.0f, 1.25f, "SHIFT", shift, true);
        k.suite (4, 1.25f, "<WXCVBN,;:=");
        k.touche (4, 12.25f, 2.25f, "SHIFT", shift, true);
    }

    const float demi = k.r / 2.0f;
    k.touche (5, 0.0f, 1.0f, "FN", fn, true);
    k.touche (5, 1.0f, 1.0f, "CTRL", ctrl, true);
    k.touche (5, 2.0f, 1.0f, "OPTION", option, true);
    k.touche (5, 3.0f, 1.25f, "CMD", cmd, true);
    k.touche (5, 4.25f, 5.0f, "SPACE", KeyPress::spaceKey);
    k.touche (5, 9.25f, 1.25f, "CMD", cmd, true);
    k.touche (5, 10.5f, 1.0f, "OPTION", option, true);
    k.toucheDecalee (5, 11.5f, 1.0f, demi, demi, depuisUtf8 ("\xe2\x86\x90"), KeyPress::leftKey);
    k.toucheDecalee (5, 12.5f, 1.0f, 0.0f, demi, depuisUtf8 ("\xe2\x86\x91"), KeyPress::upKey);
    k.toucheDecalee (5, 12.5f, 1.0f, demi, demi, depuisUtf8 ("\xe2\x86\x93"), KeyPress::downKey);
    k.toucheDecalee (5, 13.5f, 1.0f, demi, demi, depuisUtf8 ("\xe2\x86\x92"), KeyPress::rightKey);

    return touches;
}

juce::String nomFonctionTouche (int code)
{
    using juce::KeyPress;

    if (code == KeyPress::backspaceKey || code == KeyPress::escapeKey) return "EXIT";
    if (code == KeyPress::returnKey) return "ENTER";
    if (code == KeyPress::spaceKey) return "PLAY / STOP";
    if (code >= '1' && code <= '6') return "MUTE T" + juce::String::charToString ((juce::juce_wchar) code);
    if (code == KeyPress::leftKey) return "LEFT";
    if (code == KeyPress::upKey) return "UP / OCT+";
    if (code == KeyPress::rightKey) return "RIGHT";
    if (code == KeyPress::downKey) return "DOWN / OCT-";
    if (code == codesModificateurs::shift) return "FUNCTION";

    // The piano row: both letters of a shared note (A and Q, W and Z) name it.
    // The editor plays a letter whichever its case, so both codes count.
    static constexpr const char* kPiano = "AQWZSEDFTGYHUJK";
    static constexpr const char* kNotes[] = { "C", "C", "C#", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C+" };
    if (code > 0 && code < 128)
        for (int i = 0; kPiano[i] != 0; ++i)
            if (code == kPiano[i] || code == kPiano[i] - 'A' + 'a')
                return juce::String ("NOTE ") + kNotes[i];

    return {};
}
} // namespace zanto::ui
