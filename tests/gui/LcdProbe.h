#pragma once

#include "editor/PlaqueEditor.h"

#include <vector>

/*  Reading the LCD the way a test looks at it: the texts its ops draw and
    the tints of its pixels, after the editor built the page as a tick does. */
namespace zanto::test
{
using ui::plaque::EcranLcd;
using ui::plaque::TraceLcd;

/** Builds the LCD page the editor shows now, without the rest of a tick
    (so a pattern copy put into motifAffiche stays as the test left it). */
inline const EcranLcd& construitEcran (ui::plaque::PlaqueEditor& e)
{
    e.dessineEcran (e.ecranTravail);
    return e.ecranTravail;
}

/** The text ops, in drawing order. */
inline std::vector<TraceLcd> textesDe (const EcranLcd& ecran)
{
    std::vector<TraceLcd> textes;
    for (const auto& op : ecran.traces)
        if (op.genre == TraceLcd::Texte)
            textes.push_back (op);
    return textes;
}

/** The first text op anchored at (x, y), or an op with genre RectPlein when none. */
inline TraceLcd texteEn (const EcranLcd& ecran, float x, float y)
{
    for (const auto& op : ecran.traces)
        if (op.genre == TraceLcd::Texte && op.x == x && op.y == y)
            return op;
    return {};
}

inline bool afficheTexte (const EcranLcd& ecran, const juce::String& texte)
{
    for (const auto& op : ecran.traces)
        if (op.genre == TraceLcd::Texte && op.texte == texte)
            return true;
    return false;
}

/** Pixels of a tint (any non-zero tint for -1) in a rectangle. */
inline int pixelsAllumes (const EcranLcd& ecran, int x, int y, int w, int h, int teinte = -1)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
        {
            const int t = ecran.teinteEn (i, j);
            n += teinte < 0 ? (t != 0) : (t == teinte);
        }
    return n;
}
} // namespace zanto::test
