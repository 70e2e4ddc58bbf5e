// Painting the editor: the cached background per physical scale and theme,
// and what the model puts on the plate (sampled colours, never text).
#include "gui/EditorFixture.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
juce::Point<int> pixelOf (const PlaqueEditor& e, juce::Point<float> plate, float scale = 1.0f)
{
    const auto p = e.versEcran (plate);
    return { juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale) };
}

/** The centre of a control row, in panel units. */
juce::Point<float> centreOf (const char* name)
{
    const auto& c = *trouveControle (name);
    return { (float) c.x + (float) c.w / 2.0f, (float) c.y + (float) c.h / 2.0f };
}
} // namespace

class EditorPaint : public EditorFixture
{
};

TEST_F (EditorPaint, BackgroundIsCachedPerPhysicalScaleAndTheme)
{
    e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (e.fond.isValid());
    EXPECT_EQ (e.fond.getWidth(), e.largeurPlaque);
    EXPECT_EQ (e.fond.getHeight(), e.hauteurPlaque);
    EXPECT_TRUE (e.modeleConstruit);

    // The same scale again: the cache is kept.
    const auto cache = e.fond;
    e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (e.fond, cache);

    // The theme empties it; a snapshot at scale 2 rebuilds it at twice the plate.
    e.basculeTheme();
    EXPECT_FALSE (e.fond.isValid());
    e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (e.fond.getWidth(), 2822);
    EXPECT_EQ (e.fond.getHeight(), 1388);
    EXPECT_FLOAT_EQ (e.echelleFond, 2.0f);

    // A resize rebuilds it for the new plate size.
    e.setSize (1702, 881);
    e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (e.fond.getWidth(), 1702);
    EXPECT_EQ (e.fond.getHeight(), 837);
}

TEST_F (EditorPaint, StepBracketsTakeTheThemesColour)
{
    const auto& step1 = *trouveControle ("step1");
    const juce::Point<float> onBracket ((float) step1.x + 30.0f, (float) (step1.y + step1.h + 33));

    for (bool dark : { true, false })
    {
        e.appliqueTheme (dark);
        const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
        const auto at = pixelOf (e, onBracket, 2.0f);
        const auto expected = dark ? juce::Colour (238, 210, 140) : juce::Colour (206, 48, 38);
        const auto got = shot.getPixelAt (at.x, at.y);
        EXPECT_NEAR (got.getRed(), expected.getRed(), 3) << dark;
        EXPECT_NEAR (got.getGreen(), expected.getGreen(), 3) << dark;
        EXPECT_NEAR (got.getBlue(), expected.getBlue(), 3) << dark;
    }
}

TEST_F (EditorPaint, LedsFramesAndTheLcdComeFromTheModel)
{
    e.timerCallback();
    e.createComponentSnapshot (e.getLocalBounds());   // the first paint builds the model

    // A lit LED: its core is its colour brightened; dark, it is not.
    const int rec = indexOf (trouveControle ("ledRec"));
    const auto ledCentre = pixelOf (e, centreOf ("ledRec"), 2.0f);
    const auto dark = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f).getPixelAt (ledCentre.x, ledCentre.y);
    e.modele.couleursLed[rec] = kLedRouge;
    const auto lit = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f).getPixelAt (ledCentre.x, ledCentre.y);
    EXPECT_GT (lit.getRed(), 240);
    EXPECT_GT (lit.getRed() - lit.getBlue(), 60);
    EXPECT_NE (lit, dark);

    // The pressed frame: an accent outline just inside the key's edge.
    const auto& enter = *trouveControle ("enter");
    const auto edge = pixelOf (e, { (float) enter.x + 1.6f, (float) enter.y + (float) enter.h / 2.0f }, 2.0f);
    e.nomAppuye = "enter";
    const auto framed = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f).getPixelAt (edge.x, edge.y);
    EXPECT_GT (framed.getRed(), 180);
    EXPECT_LT (framed.getGreen(), 110);

    // The LCD: its paper on a spot the main page leaves empty (LCD pixel
    // 8, 26, below the tempo), in each theme.
    const auto paper = pixelOf (e, { 252.0f, 233.0f }, 2.0f);
    for (bool darkTheme : { true, false })
    {
        e.appliqueTheme (darkTheme);
        e.timerCallback();
        const auto got = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f).getPixelAt (paper.x, paper.y);
        const auto expected = paletteEcran (darkTheme).fond;
        EXPECT_NEAR (got.getRed(), expected.getRed(), 30) << darkTheme;   // under the vignette
        EXPECT_NEAR (got.getBlue(), expected.getBlue(), 30) << darkTheme;
    }
}
