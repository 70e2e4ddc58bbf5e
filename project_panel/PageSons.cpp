// The SOUNDS page and the sound list it shares with the PROJECT page. The
// list, the name field and the track cells are laid out here; the page's
// drawing, auditions and file operations are still to come.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
int ModeleSons::getNumRows() { return panneau.nomsSons.size(); }

void ModeleSons::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, panneau.nomsSons.size()))
        return;
    if (selected)
    {
        g.setColour (panneau.couleurTexte);
        g.fillRect (0, 0, width, height);
    }
    g.setColour (selected ? panneau.couleurFond : panneau.couleurTexte);
    g.setFont (ProjetZanto::policePanneau (16.0f));
    g.drawText (panneau.nomsSons[row], juce::Rectangle<int> (6, 0, juce::jmax (0, width - 12), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

void ProjetZanto::restaureSon()
{
    if (sonSauvegarde.isNotEmpty() && pisteEcoute >= 0)
        if (auto son = juce::parseXML (sonSauvegarde))
            processeur.applySoundXml (pisteEcoute, *son);
    sonSauvegarde.clear();
    pisteEcoute = -1;
    ecouteEnCours = false;
}

void ProjetZanto::disposePageSons()
{
    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();

    const int TW = W / 4;
    const int G = juce::jmin (W - TW, 16);
    const int P = juce::jmin (H, 30);
    const int A = H - P;

    int y = y0 + P, reste = A;
    for (auto& cellule : cellulesPistesPage)
    {
        const int h = juce::jmin (32, reste);
        cellule = { x0, y, TW, h };
        y += h;
        reste -= h;
        const int ecart = juce::jmin (4, reste);
        y += ecart;
        reste -= ecart;
    }

    const int RW = W - TW - G;
    const int S = RW / 3;
    boiteSons.setBounds (x0 + TW + G, y0 + P, (RW - S) - juce::jmin (RW - S, 16), A);

    const int xc = x0 + TW + G + RW - S;
    const int L = juce::jmin (A, 22);
    const int F = juce::jmin (A - L, 30);
    const juce::Rectangle<int> champ { xc, y0 + P + L, S, F };
    champNom.setBounds (champ);
    const int ecart = juce::jmin (A - L - F, 10);
    zoneTexteSons = { xc, champ.getBottom() + ecart, S, A - L - F - ecart };
}

void ProjetZanto::dessinePageSons (juce::Graphics&) {}
void ProjetZanto::cliquePageSons (juce::Point<int>) {}
} // namespace zanto::ui
