// The mouse on the front plate, driven as a user drives it: presses, drags
// and releases at the controls' rectangles with the modifiers held.
#include "gui/EditorRig.h"
#include "gui/MouseDriver.h"
#include "gui/PatternPeek.h"

#include "editor/LcdTexts.h"
#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/Crochets.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
// JUCE maps commandModifier to Cmd on macOS and to Ctrl elsewhere, so the Ctrl clicks below follow
// the platform's own key.
const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier);
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
// Souris::appuie asks isPopupMenu() whether to press the right button, so these flags must satisfy
// it on every platform. Without them the press would go out as a left click.
const juce::ModifierKeys droit (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::popupMenuClickModifier);

// The id has to exist in the processor's parameter tree, because the result is a reference. It
// points at the live parameter, so it must not be used once the rig that owns the processor is
// gone.
juce::RangedAudioParameter& parametre (ZantoAudioProcessor& p, const juce::String& id)
{
    auto* r = p.parameters.getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}

// Used as a tolerance of one knob position, since a value may be snapped to the nearest position
// when it is set.
constexpr float kPas127 = 1.0f / 127.0f;   // the level knob has 128 positions
} // namespace

//==============================================================================
TEST (MouseInput, KnobDragsCoverTheFullRangeIn250PixelsOr1000WithAlt)
{
    // One drag from the centre of the level knob. Pixels count upward, so a negative number drags
    // down.
    struct Case
    {
        const char* what;
        float depart;        // normalised start value
        float pixels;        // upward
        bool fin;
        float attendu;
    };
    // The value moves by pixels / 250, or by pixels / 1000 with Alt: 125 px gives 0.5, and 250 px
    // with Alt gives 0.25. In the clamped cases 0.5 + 900 / 250 would be 4.1 and 0.5 - 900 / 250
    // would be -3.1, so they stop at 1 and 0.
    const Case cases[] = {
        { "250 px up: the full range", 0.0f, 250.0f, false, 1.0f },
        { "125 px up: half", 0.0f, 125.0f, false, 0.5f },
        { "with Alt, 250 px: a quarter", 0.0f, 250.0f, true, 0.25f },
        { "with Alt, 1000 px: the full range", 0.0f, 1000.0f, true, 1.0f },
        { "far above: clamped at the top", 0.5f, 900.0f, false, 1.0f },
        { "far below: clamped at the bottom", 0.5f, -900.0f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        EditorRig r;
        auto& p = parametre (r.processor(), "t1_lev");
        p.setValueNotifyingHost (c.depart);
        // Read back rather than taken from the case, as the parameter may have snapped the value
        // it was given.
        const float depart = p.getValue();
        Souris s (*r.editor);
        const auto a = s.centre ("level");
        const auto mods = c.fin ? alt : juce::ModifierKeys();

        s.appuie (a, mods);
        // Screen y grows downward, so an upward drag subtracts from y.
        s.glisse (a.translated (0, -c.pixels), mods);
        EXPECT_NEAR (p.getValue(), c.attendu, kPas127) << c.what;
        // Back at the press point the start value must return, even after an overshoot. That holds
        // only if the value follows the total distance from the press: adding up single moves
        // would go from 0.5 to the clamp at 1, then down by 3.6 to 0.
        s.glisse (a, mods);
        EXPECT_NEAR (p.getValue(), depart, kPas127) << c.what << ": back at the start";
        s.relache (a, mods);
    }
}

// Each block attaches its own listener and drops it at the closing brace, so every journal starts
// empty and covers one scenario. The order of the blocks matters, because the last one destroys
// the editor.
TEST (MouseInput, AHostSeesBeginSetsAndEndAndAClickChangesNothing)
{
    EditorRig r;
    auto& p = parametre (r.processor(), "t1_lev");
    const float avant = p.getValue();
    Souris s (*r.editor);
    const auto a = s.centre ("level");

    {
        EcouteParametre ecoute (p);
        s.appuie (a);
        s.relache (a);
        EXPECT_EQ (ecoute.journal, (std::vector<std::string> { "begin", "end" }));
        // Compared exactly, without a tolerance: a press and release in place must not write the
        // parameter, not even with a rounded copy of its own value.
        EXPECT_EQ (p.getValue(), avant);
    }
    {
        EcouteParametre ecoute (p);
        s.appuie (a);
        s.glisse (a.translated (0, -40));
        s.glisse (a.translated (0, -80));
        s.relache (a.translated (0, -80));
        // Two moves give one "set", because the journal folds consecutive sets into one.
        EXPECT_EQ (ecoute.journal, (std::vector<std::string> { "begin", "set", "end" }));
    }
    {
        // The release never came: the next press ends the gesture first.
        EcouteParametre ecoute (p);
        s.appuie (a);
        s.glisse (a.translated (0, -30));
        const auto ailleurs = r.editor->versEcran ({ 5.0f, 830.0f });   // bare plate
        s.appuie (ailleurs);
        // Checked before the second release, so the "end" can only come from the press on the bare
        // plate.
        EXPECT_EQ (ecoute.journal, (std::vector<std::string> { "begin", "set", "end" }));
        s.relache (ailleurs);
    }
    {
        // The editor goes in the middle of a drag: the host hears the end.
        EcouteParametre ecoute (p);
        s.appuie (a);
        s.glisse (a.translated (0, -30));
        // The parameter belongs to the processor, which outlives the editor, so the listener still
        // hears the end. The driver s keeps a reference to the destroyed editor and must not be
        // used after this line.
        r.editor.reset();
        EXPECT_EQ (ecoute.journal, (std::vector<std::string> { "begin", "set", "end" }));
    }
}

// Only the double-click callback is sent, without the presses that come before it on a real mouse,
// so the whole begin, set, end sequence has to come from that one handler.
TEST (MouseInput, DoubleClickPutsTheDefaultBackInOneGesture)
{
    EditorRig r;
    auto& p = parametre (r.processor(), "t1_lev");
    // Moves the value off its default before the listener is attached, so the journal holds only
    // what the double click does.
    p.setValueNotifyingHost (0.0f);
    Souris s (*r.editor);
    EcouteParametre ecoute (p);
    r.editor->mouseDoubleClick (s.evenement (s.centre ("level"), {}, 2));
    EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue());
    EXPECT_EQ (ecoute.journal, (std::vector<std::string> { "begin", "set", "end" }));
}

//==============================================================================
TEST (MouseInput, WithAStepOpenAKnobWritesTheStepLockAndAClickTogglesIt)
{
    EditorRig r;
    auto& proc = r.processor();
    auto& e = *r.editor;
    proc.uiPage.store (2);   // FLTR: data3 is the track parameter 2 * 8 + 2
    auto& p = parametre (proc, proc.getKnobParamId (2));
    // The host value is the base for everything below: a new lock starts from it, and it must come
    // out unchanged.
    const float hote = p.getValue();
    e.pasOuvert = 4;
    Souris s (e);
    const auto a = s.centre ("data3");

    EcouteParametre ecoute (p);
    s.appuie (a);
    // 50 of the 250 px that make the full range, hence 0.2.
    s.glisse (a.translated (0, -50));   // + 0.2
    s.relache (a.translated (0, -50));

    // The pattern is fetched again after each edit. The local m also has to stay in place while
    // pas refers into it.
    auto m = courant (proc);
    const auto& pas = m->tracks[0].steps[4];
    ASSERT_EQ (pas.lockCount, 1);
    EXPECT_EQ (pas.locks[0].target, 18);
    EXPECT_NEAR (pas.locks[0].value, hote + 0.2f, 1.0e-5f);
    // Besides its own value, the lock keeps the host value it started from, scaled to 0..127 and
    // rounded.
    EXPECT_EQ (pas.locks[0].ref, juce::roundToInt (127.0f * hote));
    EXPECT_EQ (p.getValue(), hote) << "the host value stays";
    EXPECT_TRUE (ecoute.journal.empty()) << "no host gesture";
    EXPECT_NEAR (e.valeurDuControle (ui::plaque::trouveControle ("data3")), hote + 0.2f, 1.0e-5f) << "the knob shows the lock";

    // Press and release without a move: the first click removes the step's lock, the next one puts
    // a lock back at the host value, not at the earlier hote + 0.2.
    s.clic (a);
    EXPECT_EQ (courant (proc)->tracks[0].steps[4].lockCount, 0);
    EXPECT_EQ (e.texteStatut, "LOCK 3 OFF");
    s.clic (a);
    m = courant (proc);
    ASSERT_EQ (m->tracks[0].steps[4].lockCount, 1);
    EXPECT_FLOAT_EQ (m->tracks[0].steps[4].locks[0].value, hote);
    EXPECT_EQ (e.texteStatut, "LOCK 3 ON");
    EXPECT_TRUE (ecoute.journal.empty());

    // Held steps beside the open one take the same lock.
    e.pasTenus = (uint64_t (1) << 4) | (uint64_t (1) << 9);
    s.appuie (a);
    // 25 px down is 0.1. Step index 4 holds a lock at hote from the last click, so both steps
    // should land on hote - 0.1, or on 0 when hote is smaller than that.
    s.glisse (a.translated (0, 25));
    s.relache (a.translated (0, 25));
    m = courant (proc);
    ASSERT_EQ (m->tracks[0].steps[9].lockCount, 1);
    EXPECT_NEAR (m->tracks[0].steps[9].locks[0].value, juce::jmax (0.0f, hote - 0.1f), 1.0e-5f);
    EXPECT_NEAR (m->tracks[0].steps[4].locks[0].value, m->tracks[0].steps[9].locks[0].value, 1.0e-6f);
}

// The outcome is read both from the processor's lock state and from the status text, where a
// leading plus marks the click that adds the lock.
TEST (MouseInput, CtrlClickLocksTheParameterIntoThePatternButNeverTheMaster)
{
    EditorRig r;
    auto& proc = r.processor();
    auto& e = *r.editor;
    proc.uiPage.store (1);   // AMP
    Souris s (e);
    const int slot = proc.getParamSlot (proc.getKnobParamId (0));
    // The lock check below is made by slot, so the test stops here if the knob's parameter has
    // none.
    ASSERT_GE (slot, 0);
    // The status line prints at most the first four characters of the knob's label, in capitals.
    const auto libelle = proc.getKnobLabel (0).toUpperCase().substring (0, 4);

    s.clic (s.centre ("data1"), ctrl);
    EXPECT_TRUE (proc.isParamLocked (slot));
    EXPECT_EQ (e.texteStatut, "+PLK " + libelle);
    s.clic (s.centre ("data1"), ctrl);
    EXPECT_EQ (e.texteStatut, "PLK " + libelle);

    s.clic (s.centre ("level"), ctrl);
    EXPECT_EQ (e.texteStatut, "+PLK LEVEL");

    // Cleared first, so that an empty text afterwards proves the click on the master wrote no
    // status.
    e.texteStatut.clear();
    s.clic (s.centre ("master"), ctrl);
    EXPECT_FALSE (proc.isParamLocked (proc.getParamSlot ("kit_lev")));
    EXPECT_TRUE (e.texteStatut.isEmpty());
}

// Moving a knob with FUNCTION on reaches other tracks: on the machine page those with the same
// machine as the current track, on the AMP page all six. Every other track must keep its exact
// value.
TEST (MouseInput, FunctionMovesTheSameKnobOnOtherTracks)
{
    struct Case
    {
        const char* what;
        int page;
        juce::ModifierKeys mods;
        bool latch;
        const char* status;
        // Indices of the tracks expected to follow the knob, counted from 0.
        std::vector<int> moved;
    };
    const Case cases[] = {
        { "machine page, FUNCTION latched", 0, {}, true, "ALL 3 SAME", { 0, 2, 4 } },
        { "AMP page, Shift at the click", 1, shift, false, "ALL TRACKS", { 0, 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : cases)
    {
        EditorRig r;
        auto& proc = r.processor();
        auto& e = *r.editor;
        const int saw = findMachine ("sw_saw"), drums = findMachine ("dp_bbox");
        // Even tracks get one machine and odd tracks another, so from track 0 the machine page
        // should reach 0, 2 and 4, the three tracks its status text counts.
        for (int t = 0; t < 6; ++t)
            r.rig.setParameter (trackMachineId (t), (float) (t % 2 == 0 ? saw : drums));
        proc.updateTrackMachines();
        proc.uiPage.store (c.page);
        e.fonctionVerrouillee = c.latch;

        float depart[6];
        for (int t = 0; t < 6; ++t)
        {
            auto& p = parametre (proc, paramId (t, c.page, 1));
            // A start of 0.25 leaves room for the 50 px drag, which adds 0.2, without reaching the
            // clamp at the top.
            p.setValueNotifyingHost (0.25f);
            depart[t] = p.getValue();
        }

        Souris s (e);
        const auto a = s.centre ("data2");
        s.appuie (a, c.mods);
        // Checked between press and drag: the press alone chooses the tracks, writes the status
        // and uses up the latch.
        EXPECT_EQ (e.texteStatut, c.status) << c.what;
        EXPECT_FALSE (e.fonctionVerrouillee) << c.what << ": the latch is used";
        s.glisse (a.translated (0, -50), c.mods);
        s.relache (a.translated (0, -50), c.mods);

        for (int t = 0; t < 6; ++t)
        {
            const bool bouge = std::find (c.moved.begin(), c.moved.end(), t) != c.moved.end();
            const float v = parametre (proc, paramId (t, c.page, 1)).getValue();
            // The drag adds about 0.2. Asking for more than 0.1 leaves margin for parameters that
            // snap to coarse steps.
            if (bouge)
                EXPECT_GT (v, depart[t] + 0.1f) << c.what << " track " << t;
            else
                EXPECT_EQ (v, depart[t]) << c.what << " track " << t;
        }
        // One drag opens a gesture on several parameters, and a single release has to close them
        // all.
        EXPECT_TRUE (e.gestesHote.empty()) << c.what << ": every track's gesture ended";
    }
}

//==============================================================================
TEST (MouseInput, AStepKeyDraggedUpOrDownMovesItsNoteWithinTheMidiRange)
{
    struct Case
    {
        float dy;            // upward pixels at the end
        int attendu;
    };
    // From note 60, each full 8 px from the press point is one semitone, with the fraction cut
    // off: 7 px gives 0, 23 px gives 2 and -16 px gives -2. 2000 px would be 250 semitones, so the
    // note stops at 127, and downward at 0.
    const Case cases[] = { { 5.0f, 60 }, { 7.0f, 60 }, { 8.0f, 61 }, { 23.0f, 62 }, { -16.0f, 58 },
                           { 2000.0f, 127 }, { -2000.0f, 0 } };
    for (const auto& c : cases)
    {
        EditorRig r;
        auto& proc = r.processor();
        auto& e = *r.editor;
        Souris s (e);
        const auto a = s.centre ("step3");
        s.appuie (a);
        s.glisse (a.translated (1, -5));   // more than 4 px, mostly vertical: the drag starts
        // Step indices count from 0, so the key step3 is index 2.
        EXPECT_EQ (e.pasGlisseNote, 2);
        s.glisse (a.translated (2, -c.dy));
        auto m = courant (proc);
        EXPECT_EQ (m->tracks[0].steps[2].note, c.attendu) << c.dy;
        // With the note still at 60 the step stays off, so starting the drag is not enough to
        // switch it on.
        EXPECT_EQ (m->tracks[0].steps[2].trig, c.attendu != 60) << c.dy << ": a moved note switches the step on";
        if (c.attendu != 60)
        {
            EXPECT_EQ (e.texteStatut, "STEP 3 " + ui::plaque::nomNote (c.attendu));
        }
        s.relache (a.translated (2, -c.dy));
        EXPECT_EQ (e.pasGlisseNote, -1);
        EXPECT_TRUE (e.pasAppuye.isEmpty());
        EXPECT_EQ (e.noteAuditionnee, -1) << "the audition ends with the drag";
    }
}

// The press on the first key decides the state to write, and the horizontal drag carries it over
// the next keys. Both directions are run: from all steps off, which paints on, and from 16 steps
// on, which paints off.
TEST (MouseInput, APaintingDragWritesThePressedKeysNewStateAcrossTheKeys)
{
    for (bool allume : { false, true })
    {
        EditorRig r;
        auto& proc = r.processor();
        auto& e = *r.editor;
        if (allume)
            ui::plaque::appliqueEdition (proc, [] (Motif& m) {
                for (int i = 0; i < 16; ++i)
                    ui::plaque::edition::metPas (m, 0, i, true);
            });
        Souris s (e);
        const auto a = s.centre ("step1");
        s.appuie (a);
        // Only 2 px of vertical movement against a whole key across, so the drag counts as
        // painting and not as a note drag.
        for (const char* k : { "step2", "step3", "step4" })
            s.glisse ({ s.centre (k).x, a.y + 2.0f });
        s.relache ({ s.centre ("step4").x, a.y + 2.0f });

        auto m = courant (proc);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (m->tracks[0].steps[i].trig, ! allume) << "step " << i + 1;
        // The fifth step lies past the last key crossed and must keep its starting state.
        EXPECT_EQ (m->tracks[0].steps[4].trig, allume) << "beyond the drag";
        EXPECT_EQ (e.pasPeint, -1);
    }
}

// A Ctrl click adds a step to the held set or takes it out again. The highest held step is the
// open one, and the processor's selection must mirror the editor's.
TEST (MouseInput, CtrlClicksChooseSeveralSteps)
{
    EditorRig r;
    auto& proc = r.processor();
    auto& e = *r.editor;
    Souris s (e);
    // Run in order on one editor, each click building on the last: the second click on step7
    // removes it, which takes the count from 3 back to 2.
    const std::pair<const char*, const char*> clics[] = {
        { "step3", "STEP 3 EDIT" }, { "step5", "2 STEPS" }, { "step7", "3 STEPS" }, { "step7", "2 STEPS" },
    };
    for (const auto& [touche, statut] : clics)
    {
        s.clic (s.centre (touche), ctrl);
        EXPECT_EQ (e.texteStatut, statut) << touche;
    }
    EXPECT_EQ (e.pasOuvert, 4);
    // Bit i stands for step index i, so step3 and step5 are bits 2 and 4.
    EXPECT_EQ (e.pasTenus, (uint64_t (1) << 2) | (uint64_t (1) << 4));
    EXPECT_EQ (proc.selectedStep.load(), 4);
    EXPECT_EQ (proc.selectedStepMask.load(), e.pasTenus);

    s.clic (s.centre ("step5"), ctrl);
    EXPECT_EQ (e.pasOuvert, 2) << "the highest step left";
    // Taking out the last held step closes step editing: no open step, and an empty mask on both
    // sides.
    s.clic (s.centre ("step3"), ctrl);
    EXPECT_EQ (e.texteStatut, "STEP OFF");
    EXPECT_EQ (e.pasOuvert, -1);
    EXPECT_EQ (e.pasTenus, 0u);
    EXPECT_EQ (proc.selectedStepMask.load(), 0u);
}

//==============================================================================
TEST (MouseInput, WheelPressesAccumulateAndATurnBackDropsTheRemainder)
{
    struct Case
    {
        const char* what;
        // cumul is the remainder carried over from earlier wheel events, d the new movement
        // already multiplied by 5.
        float cumul, d;
        int presses;
        float reste;
    };
    // Whole units become presses and the rest is carried: 0.975 + 0.975 = 1.95 gives one press and
    // leaves 0.95. When the sign changes the old remainder is dropped first, so 0.9 followed by
    // -0.5 leaves -0.5 and not 0.4.
    const Case cases[] = {
        { "deltaY 1: five presses", 0.0f, 5.0f, 5, 0.0f },
        { "deltaY 0.1: none yet", 0.0f, 0.5f, 0, 0.5f },
        { "the second 0.1 makes one", 0.5f, 0.5f, 1, 0.0f },
        { "an X11 notch", 0.0f, 5.0f * 0.195f, 0, 0.975f },
        { "the next notch", 0.975f, 5.0f * 0.195f, 1, 0.95f },
        { "turning back drops the remainder", 0.9f, -0.5f, 0, -0.5f },
        { "down", -0.5f, -1.5f, -2, 0.0f },
    };
    for (const auto& c : cases)
    {
        // A local copy, because pressesMolette updates the remainder through its first argument
        // and the cases are const.
        float cumul = c.cumul;
        EXPECT_EQ (PlaqueEditor::pressesMolette (cumul, c.d), c.presses) << c.what;
        EXPECT_NEAR (cumul, c.reste, 1.0e-5f) << c.what;
    }

    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    e.modeTempo = true;
    s.molette (s.pixelEcran (64, 32), 0.1f);
    EXPECT_FLOAT_EQ (e.cumulMolette, 0.5f);
    // The same movement flagged as reversed counts as -0.5. The stored 0.5 is dropped on the
    // change of direction, otherwise the sum would be 0.
    s.molette (s.pixelEcran (64, 32), 0.1f, true);
    EXPECT_FLOAT_EQ (e.cumulMolette, -0.5f) << "reversed movement counts the other way";
    s.molette (s.centre ("data1"), 1.0f);
    EXPECT_FLOAT_EQ (e.cumulMolette, 0.0f) << "outside the LCD";

    // Knobs never take the wheel.
    auto& p = parametre (r.processor(), "t1_lev");
    const float avant = p.getValue();
    e.modeTempo = false;
    s.molette (s.centre ("level"), 1.0f);
    EXPECT_EQ (p.getValue(), avant);
}

//==============================================================================
TEST (MouseInput, PressesOnTheTopBarDragTheStandaloneWindowOnly)
{
    for (bool autonome : { false, true })
    {
        // The hook is shared state and has to be set before the editor is built. It is cleared
        // right after construction and the editor still drags the window, so its presence counts
        // at construction, and later tests find it empty.
        if (autonome)
            crochets().fermeFenetre = [] {};
        EditorRig r;
        crochets().fermeFenetre = nullptr;
        auto& e = *r.editor;
        juce::Component fenetre;
        fenetre.setBounds (100, 100, e.getWidth(), e.getHeight());
        // A plain component plays the window. The editor becomes its child but is still owned by
        // the rig, which is why it is detached again at the end of the loop.
        fenetre.addAndMakeVisible (e);

        Souris s (e);
        const juce::Point<float> barre ((float) e.zoneBarre.getCentreX(), 2.0f);
        s.appuie (barre);
        EXPECT_EQ (e.glisseFenetre, autonome);
        s.glisse (barre.translated (30, 20));
        s.relache (barre.translated (30, 20));
        // The window follows the mouse by the 30 and 20 px of the drag, from (100, 100) to (130,
        // 120). As a plug-in it stays where the host put it.
        EXPECT_EQ (fenetre.getPosition(), autonome ? juce::Point<int> (130, 120) : juce::Point<int> (100, 100));
        EXPECT_FALSE (e.glisseFenetre);
        fenetre.removeChildComponent (&e);
    }
}

// The four menu hooks are replaced by recorders, so the test sees which menu was asked for, and in
// what order, without opening it.
TEST (MouseInput, RightClicksAndNameLabelsOpenTheirMenus)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    std::vector<juce::String> ouverts;
    e.ouvreMenuContexte = [&] (const ui::plaque::Control& c, juce::Point<int>) { ouverts.push_back (juce::String ("context ") + c.name); };
    e.ouvreMenuPotard = [&] (int k, juce::Point<int>) { ouverts.push_back ("knob " + juce::String (k)); };
    e.ouvreMenuPresets = [&] (juce::Point<int>) { ouverts.push_back ("presets"); };
    e.ouvreMenuMotif = [&] (juce::Point<int>) { ouverts.push_back ("patterns"); };

    const auto recharge = e.versEcran (e.zoneRecharge.getCentre());
    for (auto at : { s.centre ("mute2"), s.centre ("step9"), s.centre ("data3") })
        s.clic (at, droit);

    // "level", "master" and RELOAD take their learn menu: no gesture, no reload.
    auto& niveau = parametre (r.processor(), "t1_lev");
    EcouteParametre ecoute (niveau);
    // These clicks leave no entry in ouverts either, so the exact list checked below also shows
    // that the learn menus do not go through the four hooks.
    for (auto at : { s.centre ("level"), s.centre ("master"), recharge })
        s.clic (at, droit);
    EXPECT_TRUE (ecoute.journal.empty());
    EXPECT_FALSE (e.rechargeAppuye);
    EXPECT_TRUE (e.texteStatut.isEmpty());
    // The labels are clicked through the editor, at their centre in its coordinates. The preset
    // name gets the left button and the pattern name the right one.
    s.clic (e.nomPreset.getBoundsInParent().getCentre().toFloat());
    s.clic (e.nomMotif.getBoundsInParent().getCentre().toFloat(), droit);
    EXPECT_EQ (ouverts, (std::vector<juce::String> { "context mute2", "context step9", "knob 2", "presets", "patterns" }));

    // An empty hook opens nothing.
    EditorRig nu;
    // With both hooks empty, a right press on a knob must still not fall through to a drag, which
    // would leave a host gesture open.
    nu.editor->ouvreMenuContexte = nullptr;
    nu.editor->ouvreMenuPotard = nullptr;
    Souris t (*nu.editor);
    t.clic (t.centre ("mute2"), droit);
    t.clic (t.centre ("data3"), droit);
    EXPECT_TRUE (nu.editor->gestesHote.empty());
}

// A page holds 16 steps. Clicking the LED of an existing page only shows it, while clicking one
// beyond the last adds every page up to it and then shows it.
TEST (MouseInput, PageLedsShowAPageOrAddPages)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    const auto led = [&] (const char* nom) { return s.centre (nom); };

    s.clic (led ("ledScale2"));
    EXPECT_EQ (e.texteStatut, "+PAGE 2/2");
    EXPECT_EQ (e.pageVue, 1);
    // Two pages of 16 steps. Track index 3 is read to show that the added page is not limited to
    // the first track.
    EXPECT_EQ (courant (r.processor())->tracks[3].length, 32);
    s.clic (led ("ledScale1"));
    EXPECT_EQ (e.texteStatut, "PAGE 1/2");
    EXPECT_EQ (e.pageVue, 0);
    s.clic (led ("ledScale4"));
    EXPECT_EQ (e.texteStatut, "+PAGES 3-4");
    EXPECT_EQ (e.pageVue, 3);
    // Page index 3 is in view, so the third key is step 3 * 16 + 2 = 50.
    EXPECT_EQ (e.pasAbsolu (2), 50);
}

// The tempo follows the total distance from the press: 20 px up adds 10 to the starting 120, and
// 1000 px down would take off 500, so it stops at the lower limit of 20.
TEST (MouseInput, TheTempoReadoutDragsTheTempo)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    const auto a = s.pixelEcran (10, 5);
    s.appuie (a);
    ASSERT_TRUE (e.glisseTempo);
    s.glisse (a.translated (0, -20));   // half a BPM a pixel
    EXPECT_FLOAT_EQ (e.tempo(), 130.0f);
    s.glisse (a.translated (0, 1000));
    EXPECT_FLOAT_EQ (e.tempo(), 20.0f);
    s.relache (a);
    EXPECT_FALSE (e.glisseTempo);
}

TEST (MouseInput, HoverTheReloadZoneAndTheRandomLegend)
{
    EditorRig r;
    auto& e = *r.editor;
    Souris s (e);
    // Takes a point in plate coordinates and moves the mouse there with no button held.
    const auto survol = [&] (juce::Point<float> plaque) { e.mouseMove (s.evenement (e.versEcran (plaque), {})); };

    survol ({ 1100.0f, 240.0f });   // inside data3
    ASSERT_NE (e.controleSurvole, nullptr);
    EXPECT_STREQ (e.controleSurvole->name, "data3");
    survol ({ 1498.5f, 100.0f });   // just beside the LED of track 1
    ASSERT_NE (e.controleSurvole, nullptr);
    EXPECT_STREQ (e.controleSurvole->name, "ledTrack1");
    survol (e.zoneRecharge.getCentre());
    EXPECT_TRUE (e.rechargeSurvole);
    e.mouseExit (s.evenement ({}, {}));
    EXPECT_EQ (e.controleSurvole, nullptr);
    EXPECT_TRUE (e.rechargeSurvole) << "leaving the editor leaves the RELOAD hover";

    // The RELOAD zone is held while pressed.
    const auto recharge = e.versEcran (e.zoneRecharge.getCentre()).roundToInt().toFloat();
    // Rounded to whole pixels, as real mouse positions are.
    s.appuie (recharge);
    EXPECT_TRUE (e.rechargeAppuye);
    EXPECT_EQ (e.texteStatut, "RELOAD");
    s.relache (recharge);
    EXPECT_FALSE (e.rechargeAppuye);

    // The legend strip above the random keys switches them between random and clear.
    const auto* premier = ui::plaque::trouveControle ("rndSteps");
    // The strip has no control of its own to look up, so the point is placed relative to the
    // rndSteps key, 12 plate units above its top edge.
    const auto legende = e.versEcran ({ (float) premier->x + 150.0f, (float) premier->y - 12.0f });
    const bool avant = e.modeEffacement;
    s.clic (legende);
    EXPECT_NE (e.modeEffacement, avant);
    s.clic (legende, droit);
    // The left click has already flipped the mode, so still differing from avant means the right
    // click changed nothing.
    EXPECT_NE (e.modeEffacement, avant) << "the right button leaves it";
}
