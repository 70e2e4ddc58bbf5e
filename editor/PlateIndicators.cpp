/*
 * Paints the small live marks on the panel with plain JUCE graphics calls: lit lamps, step-key
 * badges and knob pointers. A packed step word is unpacked by badgeDuMot into a BadgePas, which
 * dessineBadgePas then draws, asking texteConditionBadge for the condition's wording. Positions
 * come from the caller's zone or from the control table, and later shapes cover earlier ones, so
 * the drawing order matters.
 */
#include "editor/PlateIndicators.h"

#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include <cmath>

namespace zanto::ui::plaque
{
// Word 662 (640 + 20 + 2) unpacks to not muted, accented, ratchet 5 and condition 10; bits above
// 10 are masked off.
BadgePas badgeDuMot (uint16_t mot) noexcept
{
    return { (mot & 1) != 0, (mot & 2) != 0, (mot >> 2) & 15, (mot >> 6) & 31 };
}

void dessineLed (juce::Graphics& g, juce::Rectangle<float> zone, juce::Colour c)
{
    // The body is inset by 8% of the width on all four sides, so a 20 x 20 zone gives a 16.8 body
    // at offset 1.6. The glow reaches 3 units past the body, here 1.4 beyond the zone, so a
    // repaint must cover that margin.
    const float x = zone.getX(), y = zone.getY(), w = zone.getWidth(), h = zone.getHeight();
    const float i = 0.08f * w;
    const float bw = juce::jmax (0.84f * w, 0.0f), bh = juce::jmax (h - 0.16f * w, 0.0f);
    g.setColour (c.withAlpha (0.35f));
    g.fillEllipse (x + i - 3.0f, y + i - 3.0f, bw + 6.0f, bh + 6.0f);
    g.setColour (c);
    g.fillEllipse (x + i, y + i, bw, bh);
    g.setColour (c.brighter (0.7f));
    const float k = 0.28f * bw;
    g.fillEllipse (x + i + k, y + i + k, juce::jmax (bw - 2.0f * k, 0.0f), juce::jmax (bh - 2.0f * k, 0.0f));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillEllipse (x + i + 0.26f * bw, y + i + 0.17f * bh, 0.3f * bw, 0.26f * bh);
}

juce::String texteConditionBadge (int c)
{
    switch (c)
    {
        case 0:  return {};
        case 10: return "FILL";
        case 11: return "!FILL";
        case 12: return "PRE";
        case 13: return "!PRE";
        case 15: return "!1ST";
        default: return c >= 16 ? "ALWAYS" : nomCondition (c);
    }
}

void dessineBadgePas (juce::Graphics& g, juce::Rectangle<float> zone, const BadgePas& badge,
                      juce::Colour accent, juce::Colour couleurBadge)
{
    const float x = zone.getX(), y = zone.getY(), w = zone.getWidth(), h = zone.getHeight();
    const float e = y + h - 16.0f;

    if (badge.mute)
    {
        g.setColour (juce::Colour (0xffa0a0a0).withAlpha (0.35f));
        g.fillRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 5.0f);
        // The saved state ends with this block: the hatching's clip starts at y + 3 and would
        // otherwise cut into the accent bar, which starts at y + 1.5.
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (juce::Rectangle<float> (x + 3.0f, y + 3.0f, w - 6.0f, h - 6.0f).toNearestInt());
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        for (float d = -h; d < w; d += 8.0f)
            g.drawLine (x + d, y + h, x + d + h, y, 1.0f);
    }

    if (badge.accent)
    {
        g.setColour (accent);
        g.fillRect (x + 4.0f, y + 1.5f, w - 8.0f, 3.0f);
    }

    g.setColour (couleurBadge);
    const juce::Font police (10.0f, juce::Font::bold);
    // A ratchet of 0 or 1 draws nothing, 2 to 4 draw dots from the right edge leftwards, 7 units
    // apart, and from 5 up a number replaces them.
    if (badge.ratchet > 4)
    {
        g.setFont (police);
        g.drawText ("x" + juce::String (badge.ratchet), juce::Rectangle<float> (x + w - 26.0f, e, 22.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }
    else if (badge.ratchet > 1)
        for (int k = 0; k < badge.ratchet; ++k)
            g.fillEllipse (x + w - 10.0f - 7.0f * (float) k, e + 4.0f, 4.0f, 4.0f);

    if (const auto condition = texteConditionBadge (badge.condition); condition.isNotEmpty())
    {
        g.setFont (police);
        g.drawText (condition, juce::Rectangle<float> (x + 5.0f, e, 0.6f * w, 12.0f), juce::Justification::centredLeft, false);
    }
}

//==============================================================================
juce::Rectangle<float> zoneRndClr()
{
    // The strip ends 2 units above the keys: with rndSteps at (100, 200) and rndSynth at x 190, 24
    // wide, it is (100, 178, 114, 20).
    const auto* premier = trouveControle ("rndSteps");
    const auto* dernier = trouveControle ("rndSynth");
    if (premier == nullptr || dernier == nullptr)
        return {};
    return { (float) premier->x, (float) premier->y - 22.0f, (float) (dernier->x + dernier->w - premier->x), 20.0f };
}

void PlaqueEditor::dessinePointeurs (juce::Graphics& g, juce::Rectangle<int> clip) const
{
    const juce::Colour ombre = juce::Colours::black.withAlpha (0.5f), aiguille (kCouleurAiguille);
    for (int ligne = 0; ligne < kNumControls; ++ligne)
    {
        const auto& c = controlTable()[ligne];
        const float valeur = modele.valeursPotards[ligne];
        // A negative value means that no pointer is drawn for this control.
        if (c.kind != kindKnob || valeur < 0.0f || ! clip.intersects (juce::Rectangle<int> (c.x, c.y, c.w, c.h)))
            continue;

        // A 270-degree sweep with the middle pointing up.
        const float v = juce::jmin (valeur, 1.0f);
        // Screen y grows downwards, so -90 degrees points up: 0 gives -225 (lower left), 0.5 gives
        // -90 and 1 gives 45 (lower right).
        const float a = ((v - 0.5f) * 270.0f - 90.0f) * juce::MathConstants<float>::pi / 180.0f;
        const float w = (float) c.w;
        const juce::Point<float> centre ((float) c.x + w / 2.0f, (float) c.y + (float) c.h / 2.0f);
        // Proportions are those of a 56-unit knob: pointer at radius 17, dot radius 3.
        const float r = 17.0f * w / 56.0f, s = 3.0f * w / 56.0f;
        const juce::Point<float> pointe (centre.x + r * std::cos (a), centre.y + r * std::sin (a));

        if (juce::String (c.name) != "master")
        {
            g.setColour (ombre);
            g.fillEllipse (pointe.x - s, pointe.y + 1.0f - s, 2.0f * s, 2.0f * s);
            g.setColour (aiguille);
            g.fillEllipse (pointe.x - s, pointe.y - s, 2.0f * s, 2.0f * s);
            continue;
        }

        // The master knob's larger cap takes a line from its edge inwards.
        const auto d = (pointe - centre) / juce::jmax (1.0f, pointe.getDistanceFrom (centre));
        const auto debut = centre + d * (0.52f * w / 2.0f), fin = centre + d * (0.84f * w / 2.0f);
        g.setColour (ombre);
        g.drawLine (debut.x, debut.y + 1.0f, fin.x, fin.y + 1.0f, s);
        g.setColour (aiguille);
        g.drawLine (debut.x, debut.y, fin.x, fin.y, s);
    }
}
} // namespace zanto::ui::plaque
