// The mouse through the press dispatcher: step keys told apart by how long
// they are held, and the TEMPO and SCALE pages driven by drags and the wheel.
#include "gui/EditorRig.h"
#include "gui/MouseDriver.h"
#include "gui/PatternPeek.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;

// Simulated presses, drags, wheel turns and clicks go through Souris to an EditorRig's editor, and
// the outcome is read from editor fields, the processor's atomics or a fresh pattern snapshot from
// courant. Each case or test builds its own rig, so no pattern, page or menu state carries over.
// Hold times come from moving the rig's clock, r.now, between press and release, so nothing
// sleeps. Some pages are opened by setting the editor's flag directly instead of pressing their
// keys.
TEST (MousePresses, AStepKeyTapTogglesALongPressOpensATapClosesTheOpenStep)
{
    struct Case
    {
        juce::uint32 tenu;   // ms between press and release
        bool trig;
        int ouvert;
    };
    // The limit is pinned from both sides: 349 ms still toggles the trig, while 350 ms opens the
    // step and leaves the trig off. Steps count from 0, so "step3" opens as 2, and -1 means no
    // step is open.
    const Case cases[] = { { 60, true, -1 }, { 349, true, -1 }, { 350, false, 2 }, { 2000, false, 2 } };
    for (const auto& c : cases)
    {
        EditorRig r;
        auto& e = *r.editor;
        Souris s (e);
        const auto a = s.centre ("step3");
        s.appuie (a);
        EXPECT_EQ (e.nomAppuye, "step3") << "drawn held";
        r.now += c.tenu;
        s.relache (a);
        EXPECT_EQ (courant (r.processor())->tracks[0].steps[2].trig, c.trig) << c.tenu << " ms";
        EXPECT_EQ (e.pasOuvert, c.ouvert) << c.tenu << " ms";
        EXPECT_EQ (r.processor().selectedStep.load(), c.ouvert) << c.tenu << " ms";
        EXPECT_TRUE (e.pasAppuye.isEmpty());
        EXPECT_TRUE (e.nomAppuye.isEmpty());

        if (c.ouvert >= 0)
        {
            s.appuie (a);
            r.now += 50;
            s.relache (a);
            EXPECT_EQ (e.pasOuvert, -1) << "a tap on the open step closes it";
        }
        else
        {
            s.appuie (a);
            r.now += 50;
            s.relache (a);
            EXPECT_FALSE (courant (r.processor())->tracks[0].steps[2].trig) << "a second tap toggles back";
        }
    }
}

TEST (MousePresses, TheTempoPageTakesTheWheelAndUpDownDrags)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    s.clic (s.centre ("tempo"));
    ASSERT_TRUE (e.modeTempo);
    const auto lcd = s.pixelEcran (64, 32);

    s.molette (lcd, 1.0f);
    EXPECT_FLOAT_EQ (e.tempo(), 125.0f) << "one full wheel step: five presses";
    s.molette (lcd, 0.1f);
    EXPECT_FLOAT_EQ (e.tempo(), 125.0f) << "a tenth waits";
    s.molette (lcd, 0.1f);
    EXPECT_FLOAT_EQ (e.tempo(), 126.0f) << "two tenths make a press";
    s.molette (lcd, 0.1f);
    s.molette (lcd, -0.1f);
    EXPECT_FLOAT_EQ (e.tempo(), 126.0f) << "turning back drops the half press";
    // The earlier backward tenth replaced the pending forward tenth instead of cancelling it to
    // zero. This second one therefore completes two tenths down, which is one press.
    s.molette (lcd, -0.1f);
    EXPECT_FLOAT_EQ (e.tempo(), 125.0f);
    s.molette (lcd, 0.195f);   // one X11 notch: less than one press
    EXPECT_FLOAT_EQ (e.tempo(), 125.0f);

    // Six pixels a press, up and back down.
    s.appuie (lcd);
    ASSERT_TRUE (e.glisseHautBas);
    // 13 pixels up hold two whole presses of six, so 125 becomes 127.
    s.glisse (lcd.translated (0, -13));
    EXPECT_FLOAT_EQ (e.tempo(), 127.0f);
    s.glisse (lcd.translated (0, 7));
    EXPECT_FLOAT_EQ (e.tempo(), 123.0f);
    s.relache (lcd.translated (0, 7));
    EXPECT_FALSE (e.glisseHautBas);
}

TEST (MousePresses, TheScalePageRowsAreChosenWhereTheyAreDrawn)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    e.modeLongueur = true;
    // Row 0 comes after row 2 so that choosing it is a visible change. The click at 60 must then
    // leave row 0 selected.
    const std::pair<float, int> lignes[] = { { 30.0f, 1 }, { 45.0f, 2 }, { 15.0f, 0 }, { 60.0f, 0 } };
    for (const auto& [y, ligne] : lignes)
    {
        s.clic (s.pixelEcran (64, y));
        EXPECT_EQ (e.ligneEchelle, ligne) << "LCD row " << y;
    }

    // Dragging up on the length row lengthens the track a step per press.
    e.ligneEchelle = 0;
    const auto a = s.pixelEcran (64, 15);
    s.appuie (a);
    // 12 pixels at six a press make two steps, taking the length from 16 to 18.
    s.glisse (a.translated (0, -12));
    s.relache (a.translated (0, -12));
    EXPECT_EQ (courant (r.processor())->tracks[0].length, 18);
}

TEST (MousePresses, TheGlobalMenuTakesItsItemWhereItIsClicked)
{
    struct Case
    {
        float y;
        bool machine;
        int pageMode;
    };
    const Case cases[] = { { 18.0f, true, -1 }, { 30.0f, false, 0 }, { 45.0f, false, 2 } };
    for (const auto& c : cases)
    {
        EditorRig r;
        auto& e = *r.editor;
        Souris s (e);
        e.menuGlobal = true;
        s.clic (s.pixelEcran (64, 8));   // the title: nothing
        EXPECT_TRUE (e.menuGlobal);
        s.clic (s.pixelEcran (64, c.y));
        EXPECT_FALSE (e.menuGlobal) << c.y;
        EXPECT_EQ (e.choixMachine, c.machine) << c.y;
        EXPECT_EQ (r.processor().pageMode.load(), c.pageMode) << c.y;
        // Comparing with the flag also checks that the other two items do not show a KIT status.
        EXPECT_EQ (e.texteStatut.startsWith ("KIT: "), c.machine) << c.y;
    }
}
