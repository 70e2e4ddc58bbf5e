/*
 * Draws and runs a strip of three window controls: options, minimise and close. One horizontal
 * split, zoneEn, serves both hovering and clicking, so the highlighted control is the one a
 * release there triggers. Hovering only stores a zone number and asks for a repaint; the actions
 * themselves are hooks supplied from elsewhere.
 */
#include "editor/ControlesFenetre.h"

#include "processor/Crochets.h"

namespace brevane
{
namespace
{
constexpr float kFinOptions = 64.0f;     // x where the minimise zone starts
constexpr float kFinMinimise = 92.0f;    // x where the close zone starts
// Midpoint of the 64 to 92 zone; move it together with those edges or the glyph drifts off its
// click area.
constexpr float kCentreMinimise = 78.0f;
constexpr float kCentreFermer = 106.0f;
constexpr float kTrait = 1.4f;           // glyph line thickness

const juce::Colour blancSurvol = juce::Colours::white.withAlpha (0.92f);
} // namespace

// Has no outer limits: a negative x gives 0 and anything from 92 up gives 2, so callers must check
// the bounds themselves where it matters.
int ControlesFenetre::zoneEn (float x) noexcept
{
    return x < kFinOptions ? 0 : (x < kFinMinimise ? 1 : 2);
}

void ControlesFenetre::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneEn (e.position.x);
    // Mouse moves arrive in a stream, so repainting only when the zone changes avoids needless
    // redraws.
    if (zone != zoneSurvolee)
    {
        zoneSurvolee = zone;
        repaint();
    }
}

void ControlesFenetre::mouseExit (const juce::MouseEvent&)
{
    // -1 matches no zone, which leaves all three controls in their resting colours.
    if (zoneSurvolee != -1)
    {
        zoneSurvolee = -1;
        repaint();
    }
}

void ControlesFenetre::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the controls is a change of mind.
    if (! getLocalBounds().toFloat().contains (e.position))
        return;

    // A hook may close the window and so delete this component: nothing
    // here is touched after the call.
    auto& hooks = zanto::crochets();
    // The zone comes from the release point, not the press. A hook left unset makes its click do
    // nothing.
    switch (zoneEn (e.position.x))
    {
        case 0:  if (hooks.menuOptions)     hooks.menuOptions (this); break;
        case 1:  if (hooks.minimiseFenetre) hooks.minimiseFenetre();  break;
        default: if (hooks.fermeFenetre)    hooks.fermeFenetre();     break;
    }
}

void ControlesFenetre::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    const float milieu = h / 2.0f;

    // Spans x 2 to 60, staying inside the options zone that ends at 64.
    const juce::Rectangle<float> boite (2.0f, 5.0f, 58.0f, h - 10.0f);
    g.setColour (zoneSurvolee == 0 ? juce::Colours::white.withAlpha (0.1f) : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (boite, 4.0f);
    g.setColour (couleurTexte.withAlpha (zoneSurvolee == 0 ? 0.9f : 0.45f));
    g.drawRoundedRectangle (boite, 4.0f, 1.0f);

    g.setColour (zoneSurvolee == 0 ? blancSurvol : couleurTexte);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText ("OPTIONS", juce::Rectangle<int> (2, 5, 58, juce::roundToInt (h - 10.0f)),
                juce::Justification::centred, true);

    g.setColour (zoneSurvolee == 1 ? blancSurvol : couleurTexte);
    g.drawLine (kCentreMinimise - 5.0f, milieu + 3.0f, kCentreMinimise + 5.0f, milieu + 3.0f, kTrait);

    juce::Path croix;
    croix.startNewSubPath (kCentreFermer - 4.5f, milieu - 4.5f);
    croix.lineTo (kCentreFermer + 4.5f, milieu + 4.5f);
    // Starting a second sub-path lifts the pen; a lineTo here would add a vertical stroke joining
    // the two arms on the right.
    croix.startNewSubPath (kCentreFermer + 4.5f, milieu - 4.5f);
    croix.lineTo (kCentreFermer - 4.5f, milieu + 4.5f);
    g.setColour (zoneSurvolee == 2 ? couleurFermer : couleurTexte);
    g.strokePath (croix, juce::PathStrokeType (kTrait, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace brevane
