// Status texts and the editor's shared commands: tempo, transport, pages,
// machine stepping and the machine menu, undo and redo, the theme switch.
#include "gui/EditorRig.h"

#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using zanto::ui::plaque::PlaqueEditor;

namespace
{
float bpmOf (ZantoAudioProcessor& p)
{
    auto* bpm = p.parameters.getParameter ("seq_bpm");
    return bpm->convertFrom0to1 (bpm->getValue());
}

/** The processor's undo checkpoint on a clock of the test's own, with
    blocks rendered in between as a running host does. */
void settle (EditorRig& rig, double& now, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        rig.rig.processBlock();
        now += 30.0;
        rig.processor().checkpointUndo (now);
    }
}
} // namespace

TEST (EditorCommands, TempoIsClampedAndSaidInWholeBeats)
{
    struct Case { float asked, set; const char* status; };
    const Case cases[] = {
        { 19.4f, 20.0f, "BPM 20" },
        { 300.6f, 300.0f, "BPM 300" },
        { 120.0f, 120.0f, "BPM 120" },
        { 97.6f, 97.6f, "BPM 98" },
    };
    EditorRig rig;
    auto& e = *rig.editor;
    for (const auto& c : cases)
    {
        e.decompteStatut = 0;
        e.changeTempo (c.asked);
        EXPECT_NEAR (bpmOf (rig.processor()), c.set, 0.01f) << c.asked;
        EXPECT_NEAR (e.tempo(), c.set, 0.01f) << c.asked;
        EXPECT_EQ (e.texteStatut, c.status);
        EXPECT_EQ (e.decompteStatut, 45);
    }

    // Without a tempo parameter the value still clamps, and reads as 120.
    EXPECT_FLOAT_EQ (PlaqueEditor::tempoDe (nullptr), 120.0f);
    EXPECT_FLOAT_EQ (PlaqueEditor::regleTempo (nullptr, 19.4f), 20.0f);
    EXPECT_FLOAT_EQ (PlaqueEditor::regleTempo (nullptr, 300.6f), 300.0f);
}

TEST (EditorCommands, PageCountFollowsTheCurrentTracksLength)
{
    struct Case { int length, pages; };
    const Case cases[] = { { 17, 2 }, { 64, 4 }, { 16, 1 }, { 0, 1 }, { 1, 1 }, { 33, 3 }, { 200, 4 } };
    EditorRig rig;
    auto& e = *rig.editor;
    rig.processor().uiTrack.store (3);
    for (const auto& c : cases)
    {
        e.motifAffiche->tracks[3].length = c.length;
        EXPECT_EQ (e.nombrePages(), c.pages) << c.length;
    }

    // A page is chosen only within the count, and says which of how many.
    e.motifAffiche->tracks[3].length = 64;
    EXPECT_TRUE (e.choisitPageVue (1));
    EXPECT_EQ (e.pageVue, 1);
    EXPECT_EQ (e.texteStatut, "PAGE 2/4");
    e.texteStatut = {};
    EXPECT_FALSE (e.choisitPageVue (4));
    EXPECT_FALSE (e.choisitPageVue (-1));
    EXPECT_EQ (e.pageVue, 1);
    EXPECT_TRUE (e.texteStatut.isEmpty());
}

TEST (EditorCommands, PlayStopAndLiveRecordingSayWhatTheyDo)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();

    e.basculeLecture();
    EXPECT_EQ (e.texteStatut, "PLAY");
    EXPECT_FALSE (p.lockRecording.load());
    rig.rig.processBlock();
    ASSERT_TRUE (p.sequencer.playing.load());

    e.basculeLecture();
    EXPECT_EQ (e.texteStatut, "STOP");
    rig.rig.processBlock();
    ASSERT_FALSE (p.sequencer.playing.load());

    // Recording armed: the start also records the touched controls.
    p.sequencer.recordFlag.store (true);
    e.basculeLecture();
    EXPECT_EQ (e.texteStatut, "LIVE REC");
    EXPECT_TRUE (p.lockRecording.load());
    rig.rig.processBlock();
    ASSERT_TRUE (p.sequencer.playing.load());

    e.texteStatut = {};
    e.arrete();
    EXPECT_FALSE (p.lockRecording.load());
    EXPECT_TRUE (e.texteStatut.isEmpty());   // arrete says nothing
    rig.rig.processBlock();
    EXPECT_FALSE (p.sequencer.playing.load());
}

TEST (EditorCommands, MachineSteppingWrapsOverTheFreeIndexes)
{
    struct Case { int start, direction, next; };
    const Case cases[] = {
        { 26, 1, 0 },     // 27..31 name nothing
        { 0, -1, 26 },
        { 5, 1, 6 },
        { 9, -1, 8 },
        { 30, 1, 0 },     // from a free index too
        { 30, -1, 26 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PlaqueEditor::machineSuivante (c.start, c.direction), c.next) << c.start << " " << c.direction;
}

TEST (EditorCommands, MachineMenuListsFamiliesInPanelOrderWithThePresentMachineTicked)
{
    EditorRig rig;
    auto& p = rig.processor();
    p.machineChoice[2].store (findMachine ("fm_par"));
    const auto menu = rig.editor->menuMachines (2);

    juce::StringArray headers, items;
    int ticked = -1, count = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            headers.add (item.text);
            continue;
        }
        ++count;
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.text, machineInfo (item.itemID - 200).displayName);
        if (item.isTicked)
            ticked = item.itemID;
    }
    EXPECT_EQ (headers, juce::StringArray ({ "DR", "SW", "DP", "FM", "FX", "GND", "SID", "VO" }));
    EXPECT_EQ (count, machineCount());
    EXPECT_EQ (ticked, 200 + findMachine ("fm_par"));

    // A stored choice that names no entry plays machine 0, which is ticked.
    p.machineChoice[2].store (30);
    int tickedFree = -1;
    const auto menuFree = rig.editor->menuMachines (2);   // the iterator only refers to the menu
    for (juce::PopupMenu::MenuItemIterator it (menuFree); it.next();)
        if (it.getItem().isTicked)
            tickedFree = it.getItem().itemID;
    EXPECT_EQ (tickedFree, 200);
}

TEST (EditorCommands, UndoAndRedoNameThePatternOfAnotherStep)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& p = rig.processor();
    double now = 10000.0;
    settle (rig, now, 1);

    e.annuleRetablit (false);
    EXPECT_EQ (e.texteStatut, "NO UNDO");
    e.annuleRetablit (true);
    EXPECT_EQ (e.texteStatut, "NO REDO");

    // An edit of B3 that became a step, then the panel moves to another pattern.
    ASSERT_TRUE (p.switchPattern (18, false));
    settle (rig, now, 2);
    p.editSetNotes (0, 0, 2, { 30, 31 });
    p.markEdited (now);
    settle (rig, now, 15);
    ASSERT_EQ (p.undoHistory.undoStack.size(), 1u);
    ASSERT_TRUE (p.switchPattern (7, false));
    settle (rig, now, 2);

    e.annuleRetablit (false);
    EXPECT_EQ (e.texteStatut, "UNDO B3");
    e.annuleRetablit (true);
    EXPECT_EQ (e.texteStatut, "REDO B3");

    // A step of the pattern shown names no pattern; an edit still waiting
    // for its pause can be undone at once.
    p.editSetNotes (0, 0, 1, { 40 });
    p.markEdited (now);
    settle (rig, now, 2);
    ASSERT_TRUE (p.undoHistory.undoPending);
    e.annuleRetablit (false);
    EXPECT_EQ (e.texteStatut, "UNDO");
}

TEST (EditorCommands, ThemeSwitchRecoloursTheButtonThePanelAndTheBackground)
{
    EditorRig rig;
    auto& e = *rig.editor;
    ASSERT_TRUE (e.themeSombre);
    EXPECT_EQ (e.boutonTheme.getButtonText(), "LIGHT");
    e.fond = juce::Image (juce::Image::ARGB, 4, 4, true);
    e.zoneRecharge = {};

    e.boutonTheme.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // the click is delivered asynchronously
    EXPECT_FALSE (e.themeSombre);
    EXPECT_EQ (e.boutonTheme.getButtonText(), "DARK");
    // The panel gets the LCD palette {background, ink, dim} of the theme.
    using Palette = std::array<juce::uint32, 3>;
    EXPECT_EQ (e.projet.couleursBase, (Palette { 0xfff3f3ef, 0xff1b1d1c, 0xff6c706c }));
    EXPECT_FALSE (e.fond.isValid());
    EXPECT_EQ (e.zoneRecharge, juce::Rectangle<float> (1194, 24, 70, 42));

    e.basculeTheme();
    EXPECT_TRUE (e.themeSombre);
    EXPECT_EQ (e.boutonTheme.getButtonText(), "LIGHT");
    EXPECT_EQ (e.projet.couleursBase, (Palette { 0xffffffd8, 0xff000000, 0xff6a6a55 }));
}

TEST (EditorCommands, SettingsDialogsShareOneLookThatOutlivesNoEditor)
{
    juce::Component a, b;
    {
        EditorRig first;
        EditorRig second;
        first.editor->appliqueLookReglages (a);
        second.editor->appliqueLookReglages (b);
        EXPECT_EQ (&a.getLookAndFeel(), &b.getLookAndFeel());
        EXPECT_NE (dynamic_cast<ui::plaque::LookReglages*> (&a.getLookAndFeel()), nullptr);
        a.setLookAndFeel (nullptr);
        b.setLookAndFeel (nullptr);
    }
    // Once the editors are gone, only a new holder holds the look.
    juce::SharedResourcePointer<ui::plaque::LookReglages> holder;
    EXPECT_EQ (holder.getReferenceCount(), 1);
}

TEST (EditorCommands, StatusTextStaysFortyFiveTicksAndANewOneRestartsIt)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.afficheStatut ("NAME TAKEN");
    for (int i = 0; i < 44; ++i)
        e.timerCallback();
    EXPECT_EQ (e.decompteStatut, 1);
    e.afficheStatut ("LINK ERROR");
    EXPECT_EQ (e.texteStatut, "LINK ERROR");
    for (int i = 0; i < 44; ++i)
        e.timerCallback();
    EXPECT_GT (e.decompteStatut, 0);
    e.timerCallback();
    EXPECT_EQ (e.decompteStatut, 0);
    e.timerCallback();
    EXPECT_EQ (e.decompteStatut, 0);   // stays at 0
}
