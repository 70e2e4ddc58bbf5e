#include "project_panel/ProjetZanto.h"

namespace zanto::ui::plaque
{
ProjetZanto::ProjetZanto (ZantoAudioProcessor& p) : processeur (p) {}
ProjetZanto::~ProjetZanto() = default;

void ProjetZanto::appliqueCouleurs (bool themeSombre)
{
    // The LCD palettes {background, ink, dim} of the two themes.
    fondCouleur = juce::Colour (themeSombre ? 0xffffffd8 : 0xfff3f3ef);
    texteCouleur = juce::Colour (themeSombre ? 0xff000000 : 0xff1b1d1c);
    accentCouleur = juce::Colour (themeSombre ? 0xff6a6a55 : 0xff6c706c);
    repaint();
}

void ProjetZanto::ouvre() { setVisible (true); }
void ProjetZanto::ferme() { setVisible (false); }
} // namespace zanto::ui::plaque
