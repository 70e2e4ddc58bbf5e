/*
 * Checks the editor's frame: how window size becomes plate and bar geometry, which sizes a resize
 * may reach, and what opening and closing the editor sets up or ends. Each case builds its own
 * EditorRig and reads the editor's members directly. The standalone hook and the environment
 * variables outlive a rig, so the cases that change them also clear them.
 */
#include "gui/EditorRig.h"

#include "processor/Crochets.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
/** Fills the standalone window's close hook while alive, as the standalone
    window does before it builds its editor. */
struct ScopedStandaloneHooks
{
    ScopedStandaloneHooks() { crochets().fermeFenetre = [] {}; }
    // Emptied again because the hook outlives the editor: the plug-in row after the standalone one
    // would otherwise open as a standalone.
    ~ScopedStandaloneHooks() { crochets().fermeFenetre = nullptr; }
};

struct LayoutCase
{
    const char* what;
    bool standalone;
    int width, height;
    float barScale;
    juce::Rectangle<int> plate;
};

juce::Rectangle<int> plateOf (const PlaqueEditor& e)
{
    return { e.origineX, e.origineY, e.largeurPlaque, e.hauteurPlaque };
}
} // namespace

TEST (EditorFrame, LayoutTable)
{
    // Row 1: 738 - 44 leaves 694 for the plate, so the scale is 694 / 837 and the width 1702 *
    // 0.829 = 1411. Row 2: the bar shrinks with its scale to about 40 pixels, width now limits,
    // and 837 * 1412 / 1702 = 694 is centred in the height left. Row 3: the scale stays 1 and the
    // spare width is halved, (2000 - 1702) / 2 = 149.
    const LayoutCase cases[] = {
        { "plug-in at its start size", false, 1412, 738, 1.0f, { 0, 44, 1411, 694 } },
        { "standalone at the same width", true, 1412, 738, 1412.0f / 1538.0f, { 0, 42, 1412, 694 } },
        { "wider than the reference", false, 2000, 881, 1.0f, { 149, 44, 1702, 837 } },
    };
    for (const auto& c : cases)
    {
        // Declared before the rig so that the hook is filled when the editor is built and emptied
        // only after the editor is gone.
        std::unique_ptr<ScopedStandaloneHooks> hooks;
        if (c.standalone)
            hooks = std::make_unique<ScopedStandaloneHooks>();
        EditorRig rig;
        auto& e = *rig.editor;
        EXPECT_EQ (e.dansFenetreAutonome, c.standalone) << c.what;
        e.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (e.echelleBarre, c.barScale) << c.what;
        EXPECT_EQ (plateOf (e), c.plate) << c.what;
        EXPECT_EQ (e.controlesFenetre.isVisible(), c.standalone) << c.what;
        if (c.standalone)
        {
            // The bar is laid out 1538 units wide and then scaled to 1412 pixels, so its right end
            // is 1538 here.
            EXPECT_EQ (e.controlesFenetre.getBounds(), juce::Rectangle<int> (1538 - 120, 0, 120, 44));   // bar units
        }
        EXPECT_FALSE (e.projet.isVisible());
    }
}

TEST (EditorFrame, OpensAtItsStartSizeWithThePanelInsetOverThePlate)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.getWidth(), 1412);
    EXPECT_EQ (e.getHeight(), 738);
    // The plate scale follows the height, the one that limits here.
    EXPECT_FLOAT_EQ (e.echelle, 694.0f / 837.0f);
    // The inset is equal on opposite sides: 1411 - 2 * 85 = 1241 across, 694 - 2 * 42 = 610 down.
    EXPECT_EQ (e.projet.getBounds(), juce::Rectangle<int> (85, 86, 1241, 610));
    EXPECT_TRUE (e.processeur.facadeFlag.load());
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);
    EXPECT_EQ (e.boutonsBarre.size(), 21u);
    EXPECT_EQ (e.boutonsBarre.front()->nomCommande, "barPresetPrev");
    EXPECT_EQ (e.boutonsBarre.back()->nomCommande, "barTheme");
    EXPECT_EQ (e.zoneBarre, juce::Rectangle<int> (96, 4, 1412 - 90 - 120 - 12, 36));
}

TEST (EditorFrame, ResizeKeepsTheAspectRatioWithinTheReachableLimits)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1412.0 / 738.0);

    struct Case { int w, h; };
    for (const auto& request : { Case { 100, 100 }, Case { 851, 462 }, Case { 5000, 5000 }, Case { 1200, 700 } })
    {
        auto bounds = juce::Rectangle<int> (0, 0, request.w, request.h);
        // Edits bounds in place, as if the bottom right corner were being dragged.
        constrainer->checkBounds (bounds, e.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), 851);
        EXPECT_LE (bounds.getWidth(), 1702);
        EXPECT_GE (bounds.getHeight(), 462);
        EXPECT_LE (bounds.getHeight(), 881);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1412.0 / 738.0, 0.01)
            << bounds.toString();
    }

    // The smallest and largest sizes the ratio allows within the limits.
    auto smallest = juce::Rectangle<int> (0, 0, 1, 1);
    // The height limits bind before the width limits: 462 * 1412 / 738 = 884 is already above 851,
    // and 881 * 1412 / 738 = 1686 stays below 1702.
    constrainer->checkBounds (smallest, e.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
    EXPECT_EQ (smallest.getHeight(), 462);
    EXPECT_NEAR (smallest.getWidth(), 884, 1);
    auto largest = juce::Rectangle<int> (0, 0, 9000, 9000);
    constrainer->checkBounds (largest, e.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
    EXPECT_EQ (largest.getWidth(), 1686);
    EXPECT_EQ (largest.getHeight(), 881);

    e.setSize (smallest.getWidth(), smallest.getHeight());
    EXPECT_GT (e.echelle, 0.0f);
    EXPECT_LE (e.origineY + e.hauteurPlaque, e.getHeight());
}

TEST (EditorFrame, PixelAndPlateCoordinatesRoundTrip)
{
    EditorRig rig;
    auto& e = *rig.editor;
    for (auto size : { juce::Point<int> (1412, 738), juce::Point<int> (2000, 881), juce::Point<int> (900, 500) })
    {
        // setSize does not go through the constrainer, so sizes off the ratio can be tried too.
        e.setSize (size.x, size.y);
        for (auto p : { juce::Point<float> (0, 0), juce::Point<float> (814, 212), juce::Point<float> (1701.5f, 836.25f) })
        {
            const auto back = e.versPlaque (e.versEcran (p));
            EXPECT_NEAR (back.x, p.x, 1e-3f);
            EXPECT_NEAR (back.y, p.y, 1e-3f);
        }
    }
    e.setSize (1412, 738);
    EXPECT_EQ (e.versEcran ({ 0, 0 }), juce::Point<float> (0, 44));
}

TEST (EditorFrame, LcdSettingsFromTheEnvironment)
{
    struct Case
    {
        const char* value;   // nullptr: unset
        float gras, pix, txt;
    };
    // Unset and empty both give the defaults. Other values are clamped to each setting's own
    // range: 9 shows the upper ends, abc counts as 0 and shows the lower ones, and 0.5 fits only
    // pixLcd.
    const Case cases[] = {
        { nullptr, 2.5f, 0.0f, 1.5f },
        { "", 2.5f, 0.0f, 1.5f },
        { "9", 6.0f, 8.0f, 2.0f },
        { "abc", 1.0f, 0.0f, 0.8f },
        { "0.5", 1.0f, 0.5f, 0.8f },
        { "1", 1.0f, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        for (auto* name : { "ZANTO_GRAS", "ZANTO_PIX", "ZANTO_TXT" })
        {
            if (c.value == nullptr)
                ::unsetenv (name);
            else
                ::setenv (name, c.value, 1);
        }
        EditorRig rig;
        EXPECT_FLOAT_EQ (rig.editor->grasLcd, c.gras) << (c.value ? c.value : "unset");
        EXPECT_FLOAT_EQ (rig.editor->pixLcd, c.pix) << (c.value ? c.value : "unset");
        EXPECT_FLOAT_EQ (rig.editor->txtLcd, c.txt) << (c.value ? c.value : "unset");
    }
    // The environment belongs to the whole process, so later tests must not inherit the last row.
    for (auto* name : { "ZANTO_GRAS", "ZANTO_PIX", "ZANTO_TXT" })
        ::unsetenv (name);
}

TEST (EditorFrame, ClosingWhileTheMouseHoldsANoteLeavesNoNoteOn)
{
    EditorRig rig;
    auto& p = rig.processor();
    p.keyboardState.noteOn (3, 64, 0.8f);
    // Stands in for a real press: the track is counted from 0 and the channel from 1, so track 2
    // matches channel 3.
    rig.editor->pisteNoteSouris = 2;
    rig.editor->noteSouris = 64;
    ASSERT_TRUE (p.keyboardState.isNoteOn (3, 64));
    rig.editor.reset();
    EXPECT_FALSE (p.keyboardState.isNoteOn (3, 64));
    EXPECT_EQ (p.transpPageSeen.load(), 0);
}

TEST (EditorFrame, KnobRowsReachTheirParameters)
{
    EditorRig rig;
    auto& e = *rig.editor;
    using namespace zanto::ui::plaque;
    // A control without a parameter answers -1, outside the 0 to 1 of a normalised value.
    EXPECT_FLOAT_EQ (e.valeurDuControle (trouveControle ("step1")), -1.0f);
    auto* master = e.parametreDuControle (trouveControle ("master"));
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->paramID, "kit_lev");
    EXPECT_FLOAT_EQ (e.valeurDuControle (trouveControle ("master")), master->getValue());
    rig.processor().uiTrack.store (2);
    // This row follows the current track: uiTrack 2 leads to the t3 parameter.
    auto* level = e.parametreDuControle (trouveControle ("level"));
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->paramID, "t3_lev");
    EXPECT_EQ (e.parametreDuControle (trouveControle ("tempo")), nullptr);
}
