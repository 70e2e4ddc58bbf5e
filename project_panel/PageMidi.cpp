// The MIDI page: the profile list and the name field are laid out here; the
// page's drawing and its profile operations are still to come.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
int ModeleMidi::getNumRows() { return panneau.nomsProfils.size(); }

void ModeleMidi::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, panneau.nomsProfils.size()))
        return;
    if (selected)
    {
        g.setColour (panneau.couleurTexte);
        g.fillRect (0, 0, width, height);
    }
    const auto& nom = panneau.nomsProfils[row];
    const bool courant = nom == panneau.processeur.midiLearn.currentMidiProfile;
    g.setColour (selected ? panneau.couleurFond : panneau.couleurTexte);
    g.setFont (ProjetZanto::policePanneau (16.0f));
    g.drawText ((courant ? ">  " : "   ") + nom, juce::Rectangle<int> (6, 0, juce::jmax (0, width - 12), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

void ProjetZanto::disposePageMidi()
{
    const auto corps = corpsPage();
    const int x0 = corps.getX(), y0 = corps.getY(), W = corps.getWidth(), H = corps.getHeight();

    const int P = juce::jmin (H, 30);
    const int A = H - P;
    const int D = W / 3;
    boiteMidi.setBounds (x0, y0 + P, (W - D) - juce::jmin (W - D, 16), A);

    const int L = juce::jmin (A, 22);
    const int F = juce::jmin (A - L, 30);
    const juce::Rectangle<int> champ { x0 + W - D, y0 + P + L, D, F };
    champNom.setBounds (champ);
    const int ecart = juce::jmin (A - L - F, 10);
    zoneTexteMidi = { x0 + W - D, champ.getBottom() + ecart, D, A - L - F - ecart };
}

void ProjetZanto::dessinePageMidi (juce::Graphics&) {}
} // namespace zanto::ui
