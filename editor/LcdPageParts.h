#pragma once

#include "editor/LcdRenderer.h"

/*  Drawing pieces the LCD pages share: the title band, the centred hint
    lines and texts, and the three-row choice lists of the GLOBAL and SCALE
    pages. Coordinates are LCD pixels; message thread. */
namespace zanto::ui::plaque
{
/** The ink band across the top with the title in background tint. */
void titrePage (EcranLcd& e, const juce::String& titre);

/** A text centred on the whole LCD whose glyphs start at x. */
void texteCentre (EcranLcd& e, int x, int y, const juce::String& texte, int teinte, int taille = 1);

/** A dim hint line centred on the LCD, glyphs from x. */
inline void indicePage (EcranLcd& e, int x, int y, const juce::String& texte) { texteCentre (e, x, y, texte, 1); }

/** A text centred in a box: the op at the box's centre, the glyphs from
    boxX + max(1, (width + 1 - 4n) / 2). */
void texteCentreBoite (EcranLcd& e, int boiteX, int largeur, int y, const juce::String& texte, int teinte);

/** A text right-aligned in the box 0..largeur: glyphs end one pixel short of it. */
void texteADroite (EcranLcd& e, int largeur, int y, const juce::String& texte, int teinte);

/** Three boxed rows at y 13, 27, 41; the chosen one filled. Each text goes
    through texteAfficheable and is cut to 22 characters. */
void lignesChoix (EcranLcd& e, const juce::String (&textes)[3], int choisi);
} // namespace zanto::ui::plaque
