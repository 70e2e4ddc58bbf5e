#include "editor/LcdPageParts.h"
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

/*  The LCD sound browser: ready-made sounds tried on the current track one
    after the other, each applied at once, with one test note once the
    browsing rests. Cancel gives the track its sound from before exactly
    back; a track left while browsing gets its own back at once, so cancel
    never lands one track's sound on another. */
namespace zanto::ui::plaque
{
namespace
{
constexpr int kRangeesVues = 5;   // rows the LCD shows
constexpr int kCategories = 3;
} // namespace

void PlaqueEditor::suitPisteCourante()
{
    const int t = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    if (t == pisteNavigateur)
        return;
    // Otherwise cancel would give this track the other one's sound.
    if (sonAvantNavigateur != nullptr)
        processeur.applySoundXml (pisteNavigateur, *sonAvantNavigateur);
    pisteNavigateur = t;
    sonAvantNavigateur = processeur.createSoundXml (t);
}

void PlaqueEditor::ouvreNavigateurSons()
{
    destroySoundCatalogue (listeSons);
    for (int c = 0; c < kCategories && listeSons.empty(); ++c)
    {
        categorieSons = c;
        listeSons = processeur.buildSoundCatalogue (c);
    }
    if (listeSons.empty())
    {
        categorieSons = 0;
        afficheStatut ("NO SOUND");
        return;
    }

    vueSong = modeSample = songExtra = false;
    pisteNavigateur = juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load());
    sonAvantNavigateur = processeur.createSoundXml (pisteNavigateur);
    navigateurSons = true;
    sonChoisi = -1;
    premierSonVisible = 0;
    repaint();
}

void PlaqueEditor::deplaceSonChoisi (int delta)
{
    const int n = (int) listeSons.size();
    if (n == 0)
        return;
    // With nothing chosen the first move down takes the first entry, up the last.
    const int c = sonChoisi >= 0 ? ((sonChoisi + delta) % n + n) % n : (delta > 0 ? 0 : n - 1);
    choisitSon (c);
    repaint();
}

void PlaqueEditor::changeCategorieSons (int delta)
{
    categorieSons = ((categorieSons + delta) % kCategories + kCategories) % kCategories;
    destroySoundCatalogue (listeSons);
    listeSons = processeur.buildSoundCatalogue (categorieSons);
    sonChoisi = -1;
    premierSonVisible = 0;
    afficheStatut (soundCategoryName (categorieSons));
    repaint();
}

void PlaqueEditor::gardeSon()
{
    navigateurSons = false;
    sonAvantNavigateur.reset();
    arreteAudition();
    if (sonChoisi < 0 || sonChoisi >= (int) listeSons.size())
    {
        afficheStatut ("SOUND");
    }
    else
    {
        const auto& entree = listeSons[(size_t) sonChoisi];
        const auto& nom = entree.category == kSoundCategoryPresets ? entree.preset : entree.label;
        afficheStatut ("SND " + texteAfficheable (nom).substring (0, 7));
    }
    repaint();
}

void PlaqueEditor::annuleSon()
{
    if (sonAvantNavigateur != nullptr)
    {
        processeur.applySoundXml (pisteNavigateur, *sonAvantNavigateur);
        sonAvantNavigateur.reset();
    }
    navigateurSons = false;
    arreteAudition();
    repaint();
}

//==============================================================================
void PlaqueEditor::dessineNavigateurSons (EcranLcd& e)
{
    const int n = (int) listeSons.size();

    rectPlein (e, 1, 1, 126, 7, 2);
    texteLcd (e, 2, 2, "T" + juce::String (juce::jlimit (0, kTracksPerMotif - 1, processeur.uiTrack.load()) + 1) + " "
                           + soundCategoryName (categorieSons), 0);

    const auto compteur = (sonChoisi < 0 ? juce::String ("--/") : juce::String (sonChoisi + 1) + "/") + juce::String (n);
    texteAligne (e, 127 - 4 * compteur.length(), 2, compteur, 0, 0, 126, 2);

    if (n == 0)
        texteCentre (e, (kLargeurLcd - 4 * 7) / 2, 30, "(EMPTY)", 1);

    const bool barre = n > kRangeesVues;
    for (int i = 0; i < kRangeesVues && premierSonVisible + i < n; ++i)
    {
        const int k = premierSonVisible + i;
        const int y = 10 + 8 * i;
        const bool choisi = k == sonChoisi;
        if (choisi)
            rectPlein (e, 1, y, barre ? 122 : 126, 7, 2);
        texteLcd (e, 3, y + 1, texteAfficheable (listeSons[(size_t) k].label).substring (0, 29), choisi ? 0 : 2);
    }

    if (barre)
    {
        cadre (e, 124, 10, 3, 40, 1);
        const int h = juce::jmax (200 / n, 3);
        rectPlein (e, 124, 10 + (40 - h) * premierSonVisible / juce::jmax (n - kRangeesVues, 1), 3, h, 2);
    }

    texteCentre (e, 6, 58, "ENTER KEEP  EXIT UNDO  FN:SRC", 1);
}
} // namespace zanto::ui::plaque
