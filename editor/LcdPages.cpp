/*
 * Picks the page for each drawing pass and supplies the helpers for titles, aligned text and
 * three-row choices. dessineEcran starts from an emptied, framed record, then tests the mode flags
 * in a fixed priority: song, sample, sound browser, global, length, tempo, and the main page when
 * none is set. The first flag that holds wins.
 */
#include "editor/LcdPageParts.h"
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"
#include "editor/PlateIndicators.h"

#include "processor/ZantoAudioProcessor.h"

// Which page the LCD shows, and the pieces its pages share.
namespace zanto::ui::plaque
{
namespace
{
/** An emptied record that records ops, with the display's frame. */
void pageVierge (EcranLcd& e)
{
    // The reset also switches recording off, so recording is enabled after it and before the
    // frame, which would otherwise leave no op.
    e.reinitialise();
    e.enregistreTraces = true;
    cadre (e, 0, 0, kLargeurLcd, kHauteurLcd, 2);
}
} // namespace

void titrePage (EcranLcd& e, const juce::String& titre)
{
    rectPlein (e, 1, 1, 126, 7, 2);
    texteLcd (e, 2, 2, titre, 0);
}

void texteCentre (EcranLcd& e, int x, int y, const juce::String& texte, int teinte, int taille)
{
    texteAligne (e, x, y, texte, teinte, 0, kLargeurLcd, 1, taille);
}

void texteCentreBoite (EcranLcd& e, int boiteX, int largeur, int y, const juce::String& texte, int teinte)
{
    // A character advances 4 columns and its last one is blank, so n characters show 4n - 1. In a
    // 20-column box, 3 characters start (21 - 12) / 2 = 4 columns in; a text too wide starts 1
    // column in.
    const int x = boiteX + juce::jmax (1, (largeur + 1 - 4 * texte.length()) / 2);
    texteAligne (e, x, y, texte, teinte, boiteX, largeur, 1);
}

void texteADroite (EcranLcd& e, int largeur, int y, const juce::String& texte, int teinte)
{
    // The + 1 drops the blank column after the last glyph: 3 characters in 128 columns start at
    // 117 and end on 127.
    texteAligne (e, largeur + 1 - 4 * texte.length(), y, texte, teinte, 0, largeur, 2);
}

void lignesChoix (EcranLcd& e, const juce::String (&textes)[3], int choisi)
{
    for (int i = 0; i < 3; ++i)
    {
        const int y = 13 + 14 * i;
        if (i == choisi)
            rectPlein (e, 2, y, 124, 11, 2);
        else
            cadre (e, 2, y, 124, 11, 1);
        texteLcd (e, 6, y + 3, texteAfficheable (textes[i]).substring (0, 22), i == choisi ? 0 : 2);
    }
}

//==============================================================================
void PlaqueEditor::dessineEcran (EcranLcd& ecran)
{
    pageVierge (ecran);

    if (vueSong)
    {
        dessinePageSong (ecran);
        return;
    }

    // SAMPLE mode lasts only while the track plays the drum machine.
    if (modeSample && ! estPisteDrums (processeur.uiTrack.load()))
        modeSample = false;
    if (modeSample)
    {
        dessinePageSample (ecran);
        return;
    }

    if (navigateurSons)
        dessineNavigateurSons (ecran);
    else if (menuGlobal)
        dessinePageGlobal (ecran);
    else if (modeLongueur)
    {
        pageVierge (ecran);
        dessinePageEchelle (ecran);
    }
    else if (modeTempo)
    {
        pageVierge (ecran);
        dessinePageTempo (ecran);
    }
    else
        dessinePagePrincipale (ecran);
}

bool PlaqueEditor::badgesPasCaches() const
{
    // The step keys then show banks, song mutes or the track length.
    return banqueTenue >= 0 || (vueSong && songExtra) || modeLongueur;
}

juce::Rectangle<float> PlaqueEditor::zoneEtiquetteAleatoire() const { return zoneRndClr(); }
} // namespace zanto::ui::plaque
