#include "editor/LigneMenuEtoile.h"

#include "editor/Looks.h"

namespace zanto::ui
{
LigneMenuEtoile::LigneMenuEtoile (juce::String t, bool f, bool c)
    : juce::PopupMenu::CustomComponent (false),   // only mouseUp decides whether the row is chosen
      texte (std::move (t)), favori (f), courant (c)
{
}

juce::String LigneMenuEtoile::texteDe (int numero, const juce::String& nom)
{
    return juce::String (numero).paddedLeft ('0', 2) + "  " + nom.toUpperCase();
}

juce::Font LigneMenuEtoile::police()
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold);
}

void LigneMenuEtoile::getIdealSize (int& largeur, int& hauteur)
{
    hauteur = 24;
    largeur = police().getStringWidth (texte) + 90;
}

void LigneMenuEtoile::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool surligne = isItemHighlighted();
    if (surligne)
    {
        g.setColour (juce::Colour (couleurs::creme));
        g.fillRect (4, 1, juce::jmax (0, w - 8), juce::jmax (0, h - 2));
    }

    // The star's first point straight up (the framework measures the angle
    // clockwise from 12 o'clock).
    juce::Path etoile;
    etoile.addStar ({ 15.0f, (float) (h / 2) }, 5, 2.475f, 5.5f, 0.0f);
    if (favori)
    {
        g.setColour (juce::Colour (couleurs::accent));
        g.fillPath (etoile);
    }
    else
    {
        g.setColour (juce::Colour (couleurs::sable).withAlpha (0.35f));
        g.strokePath (etoile, juce::PathStrokeType (1.0f));
    }

    const auto encre = juce::Colour (surligne ? couleurs::noir : couleurs::creme);
    g.setColour (encre);
    g.setFont (police());
    g.drawText (texte, 28, 0, juce::jmax (w - 30, 0), h, juce::Justification::centredLeft, true);

    if (courant)
        g.fillEllipse ((float) (w - 18), (float) (h / 2 - 3), 6.0f, 6.0f);
}

void LigneMenuEtoile::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && surClicDroit)
    {
        // The menu (and this row with it) goes first; a copy of the action,
        // taken while the row still exists, runs after.
        auto action = surClicDroit;
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::callAsync (std::move (action));
        return;
    }

    if (e.x > kFinEtoile)
    {
        triggerMenuItem();
        return;
    }

    favori = ! favori;
    repaint();
    if (surEtoile)
        surEtoile (favori);
}
} // namespace zanto::ui
