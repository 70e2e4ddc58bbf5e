// The plate's small indicators, by sampled colours: step-key badges, lamps,
// knob pointers and the RANDOMIZE / CLEAR strip.
#include "gui/EditorRig.h"

#include "editor/PlateIndicators.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
const juce::Colour kFond (0xff303030), kAccent (kBadgeAccent), kBadge (kBadgeClair);
constexpr float kEchelle = 4.0f;   // the badges are drawn at 4 pixels per unit

/** A 74 x 66 step key's badges on a plain background. */
juce::Image badge (const BadgePas& b, juce::Rectangle<float> touche = { 2.0f, 2.0f, 70.0f, 62.0f })
{
    juce::Image image (juce::Image::ARGB, 80 * (int) kEchelle, 72 * (int) kEchelle, true);
    juce::Graphics g (image);
    g.fillAll (kFond);
    g.addTransform (juce::AffineTransform::scale (kEchelle));
    dessineBadgePas (g, touche, b, kAccent, kBadge);
    return image;
}

juce::Colour en (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x * kEchelle), juce::roundToInt (y * kEchelle));
}

bool proche (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Pixels of roughly a colour in a rectangle (units). */
int combien (const juce::Image& image, juce::Rectangle<float> r, juce::Colour c)
{
    int n = 0;
    const auto p = (r * kEchelle).toNearestInt();
    for (int y = p.getY(); y < p.getBottom(); ++y)
        for (int x = p.getX(); x < p.getRight(); ++x)
            n += proche (image.getPixelAt (x, y), c, 40);
    return n;
}
} // namespace

TEST (PlateIndicators, RatchetsShowDotsOrACount)
{
    // Key (2, 2, 70, 62): dots centred at x = 2 + 70 - 10 - 7k + 2, y = 2 + 62 - 16 + 4 + 2.
    const float yPoint = 54.0f;
    auto point = [] (int k) { return 64.0f - 7.0f * (float) k; };

    for (int n : { 2, 3, 4 })
    {
        const auto image = badge ({ false, false, n, 0 });
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (proche (en (image, point (k), yPoint), kBadge), k < n) << n << " dot " << k;
    }

    // Five and more: the count as text in the box at the key's right; no dots.
    for (int n : { 5, 15 })
    {
        const auto image = badge ({ false, false, n, 0 });
        EXPECT_GT (combien (image, { 46.0f, 48.0f, 22.0f, 12.0f }, kBadge), 10) << n;
        EXPECT_FALSE (proche (en (image, point (3), yPoint), kBadge)) << n;   // where a fourth dot would be
    }

    // One: nothing at all.
    EXPECT_EQ (combien (badge ({ false, false, 1, 0 }), { 2.0f, 2.0f, 70.0f, 62.0f }, kBadge), 0);
}

TEST (PlateIndicators, MuteAccentAndCondition)
{
    const auto rien = badge ({});
    const auto muet = badge ({ true, false, 1, 0 });
    // Muted: a grey veil over the key (lighter than the background) and dark hatching.
    EXPECT_GT (en (muet, 20.0f, 20.0f).getBrightness(), en (rien, 20.0f, 20.0f).getBrightness());
    int sombres = 0;
    for (float x = 10.0f; x < 60.0f; x += 0.25f)
        sombres += en (muet, x, 30.0f).getBrightness() < kFond.getBrightness();
    EXPECT_GT (sombres, 4);
    // The hatching stays inside the key's inset.
    EXPECT_FALSE (en (muet, 3.5f, 30.0f).getBrightness() < kFond.getBrightness());

    // Accent: a bar of the accent colour along the key's top.
    EXPECT_TRUE (proche (en (badge ({ false, true, 1, 0 }), 37.0f, 5.0f), kAccent));
    EXPECT_FALSE (proche (en (rien, 37.0f, 5.0f), kAccent));

    // A condition: text at the left of the badge row; none for ALWAYS (0).
    EXPECT_GT (combien (badge ({ false, false, 1, 10 }), { 7.0f, 48.0f, 40.0f, 12.0f }, kBadge), 10);
    EXPECT_EQ (combien (badge ({ false, false, 1, 0 }), { 7.0f, 48.0f, 40.0f, 12.0f }, kBadge), 0);

    struct Cas
    {
        int code;
        const char* texte;
    };
    const Cas conditions[] = { { 0, "" },     { 1, "1:2" },   { 9, "4:4" },    { 10, "FILL" }, { 11, "!FILL" },
                               { 12, "PRE" }, { 13, "!PRE" }, { 14, "1ST" },   { 15, "!1ST" }, { 16, "ALWAYS" },
                               { 31, "ALWAYS" } };
    for (const auto& c : conditions)
        EXPECT_EQ (texteConditionBadge (c.code), c.texte) << c.code;

    EXPECT_EQ (badgeDuMot (motDuPas (true, false, 5, 12)).ratchet, 5);
    EXPECT_TRUE (badgeDuMot (motDuPas (true, false, 5, 12)).mute);
    EXPECT_EQ (badgeDuMot (motDuPas (false, true, 3, 12)).condition, 12);
}

TEST (PlateIndicators, TheEditorPaintsBadgesPointersAndLamps)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();

    // Step 1 ratchets four times, step 2 five times (through the pattern copy the panel shows).
    auto motif = makeMotif();
    motif->tracks[0].steps[0].ratchet = 4;
    motif->tracks[0].steps[1].ratchet = 5;
    p.sequencer.publish (std::move (motif), false, false);
    e.timerCallback();
    const float s = 2.0f;
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, s);
    auto pixel = [&] (juce::Point<float> plaque) {
        const auto q = e.versEcran (plaque);
        return image.getPixelAt (juce::roundToInt (q.x * s), juce::roundToInt (q.y * s));
    };
    const auto& k1 = *trouveControle ("step1");
    const auto& k2 = *trouveControle ("step2");
    // The painter gets the key inset by 2: x + 2 .. x + w - 2.
    const float yPoint = (float) (k1.y + 2 + (k1.h - 4) - 16 + 4) + 2.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float x = (float) (k1.x + 2 + (k1.w - 4)) - 10.0f - 7.0f * (float) k + 2.0f;
        EXPECT_TRUE (proche (pixel ({ x, yPoint }), kBadge, 40)) << "dot " << k;
    }
    const float x4 = (float) (k2.x + 2 + (k2.w - 4)) - 10.0f - 7.0f * 3.0f + 2.0f;
    EXPECT_FALSE (proche (pixel ({ x4, yPoint }), kBadge, 40));

    // Lamps: track 1 is red, track 2 green; the lamp's centre is its colour brightened.
    auto centre = [] (const char* nom) {
        const auto& c = *trouveControle (nom);
        return juce::Point<float> ((float) c.x + (float) c.w / 2.0f, (float) c.y + (float) c.h / 2.0f);
    };
    const auto rouge = pixel (centre ("ledTrack1")), verte = pixel (centre ("ledTrack2"));
    EXPECT_GT (rouge.getRed(), 230);
    EXPECT_GT (rouge.getRed() - rouge.getGreen(), 50);
    EXPECT_GT (verte.getGreen(), 200);
    EXPECT_GT (verte.getGreen() - verte.getRed(), 30);

    // Pointers: LEVEL at 0, 0.5 and 1 puts its dot down-left, up and down-right.
    auto& niveau = *p.parameters.getParameter (paramIdLev (0));
    const auto& l = *trouveControle ("level");
    const juce::Point<float> c ((float) l.x + (float) l.w / 2.0f, (float) l.y + (float) l.h / 2.0f);
    const float r = 17.0f * (float) l.w / 56.0f;
    for (const float v : { 0.0f, 0.5f, 1.0f })
    {
        niveau.setValueNotifyingHost (v);
        e.timerCallback();
        const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, s);
        const float a = ((v - 0.5f) * 270.0f - 90.0f) * juce::MathConstants<float>::pi / 180.0f;
        const auto q = e.versEcran ({ c.x + r * std::cos (a), c.y + r * std::sin (a) });
        const auto dot = shot.getPixelAt (juce::roundToInt (q.x * s), juce::roundToInt (q.y * s));
        EXPECT_TRUE (proche (dot, juce::Colour (kCouleurAiguille), 30)) << v;
    }
}

TEST (PlateIndicators, LampsAndTheLegendStrip)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        dessineLed (g, { 15.0f, 15.0f, 30.0f, 30.0f }, juce::Colour (kLedVerte));
    }
    const auto coeur = image.getPixelAt (30, 32);
    EXPECT_GT (coeur.getGreen(), juce::Colour (kLedVerte).getGreen() - 5);   // brightened core
    EXPECT_GT (image.getPixelAt (15, 30).getGreen(), 20);                    // the glow spills past the body
    EXPECT_EQ (image.getPixelAt (2, 2).getGreen(), 0);

    EXPECT_EQ (zoneRndClr(), juce::Rectangle<float> (933.0f, 78.0f, 331.0f, 20.0f));
    EditorRig rig;
    EXPECT_EQ (rig.editor->zoneEtiquetteAleatoire(), zoneRndClr());
}
