// The knob menu and the learn menus walked as data, and their items
// performed through the handlers the menus call.
#include "gui/EditorRig.h"
#include "gui/MenuWalk.h"
#include "gui/PatternPeek.h"

#include "processor/ShortcutTable.h"
#include "processor/ZantoAudioProcessor.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;

namespace
{
// The symbol bytes go through fromUTF8 because a juce::String built from a plain char literal
// expects ASCII and would misread them.
const juce::String kMaj = juce::String::fromUTF8 ("\xe2\x87\xa7");
const juce::String kEfface = juce::String::fromUTF8 ("\xe2\x8c\xab");
} // namespace

TEST (KnobMenus, KnobMenuLearnsByPosition)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    p.uiPage.store (0);

    {
        const auto menu = e.construitMenuPotard (2);
        EXPECT_EQ (textes (menu)[0], "KNOB C  " + p.getKnobLabel (2));
        EXPECT_EQ (item (menu, 400).texte, "MIDI Learn");
        EXPECT_FALSE (item (menu, 400).coche);
        EXPECT_EQ (item (menu, 401).texte, "Forget MIDI");
        EXPECT_FALSE (item (menu, 401).actif);
    }
    // The first argument is the menu item id and the second the zero-based knob, so 2 shows as
    // letter C and arms learn slot 2.
    e.basculeApprentissage (400, 2);
    EXPECT_EQ (e.texteStatut, "LEARN C");
    EXPECT_EQ (p.midiLearn.learnArmSlot.load(), 2);
    {
        const auto menu = e.construitMenuPotard (2);
        EXPECT_EQ (item (menu, 400).texte, "Cancel MIDI Learn");
        EXPECT_TRUE (item (menu, 400).coche);
    }
    // Performing item 400 again while the same knob is armed cancels the learn. A learnArmSlot of
    // -1 means nothing is armed.
    e.basculeApprentissage (400, 2);
    EXPECT_EQ (e.texteStatut, "LEARN OFF");
    EXPECT_EQ (p.midiLearn.learnArmSlot.load(), -1);

    // A learned controller can be forgotten; knobs out of range are clamped.
    p.midiLearn.learnedCc[7].store (74);
    // The eight knobs end at index 7, so 12 here and 9 in the handler call below both act on knob
    // H. The controller is stored directly in slot 7, which stands in for a learn having
    // completed.
    const auto menu = e.construitMenuPotard (12);
    EXPECT_EQ (textes (menu)[0].substring (0, 8), "KNOB H  ");
    EXPECT_EQ (item (menu, 401).texte, "Forget MIDI (CC 74)");
    EXPECT_TRUE (item (menu, 401).actif);
    e.basculeApprentissage (401, 9);
    EXPECT_EQ (e.texteStatut, "MIDI H OFF");
    EXPECT_EQ (p.midiLearn.learnedCc[7].load(), -1);
}

TEST (KnobMenus, LockItemsFollowTheOpenStepAndTheTrack)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    p.uiTrack.store (2);
    p.uiPage.store (1);   // AMP: knob B is target 9
    // Targets count eight knobs to a page: page 1, knob 1 gives 8 + 1 = 9, and the extra lock on
    // 12 belongs to knob index 4 of the same page. Step 5 carries both, so clearing a step and
    // clearing a knob give different results.
    prepare (p, [] (Motif& m) {
        for (int s : { 0, 5, 40 })
            setStepLock (m.tracks[2].steps[s], 9, kLockNoRef, 0.3f);
        setStepLock (m.tracks[2].steps[5], 12, kLockNoRef, 0.6f);
    });
    // The locks were written to the processor's pattern, so the editor has to refresh its own view
    // before its menus can reflect them.
    e.rafraichitMotif();

    // No step open: the step items say so; the track-wide clear is offered.
    {
        const auto menu = e.construitMenuPotard (1);
        EXPECT_TRUE (textes (menu).contains ("LOCKS  (NO STEP OPEN)"));
        EXPECT_EQ (item (menu, 402).texte, "Clear lock");
        EXPECT_FALSE (item (menu, 402).actif);
        // The lookup gives id 0 for an item that isn't in the menu, so this checks that 403 is
        // absent, not merely disabled like 402.
        EXPECT_EQ (item (menu, 403).id, 0);
        // The number counts steps that lock this knob: 0, 5 and 40 make 3. The lock on target 12
        // is not counted.
        EXPECT_EQ (item (menu, 404).texte, "Clear this knob's locks on track (3)");
        EXPECT_TRUE (item (menu, 404).actif);
        EXPECT_EQ (item (menu, 710).texte, "Lock to this pattern");   // the pattern-lock section follows
        EXPECT_FALSE (item (e.construitMenuPotard (5), 404).actif);    // knob F holds no lock
    }

    // Step 6 open: its lock of knob B can be cleared, and all its locks.
    e.pasOuvert = 5;
    e.pasTenus = 0;
    {
        const auto menu = e.construitMenuPotard (1);
        EXPECT_TRUE (textes (menu).contains ("LOCKS  STEP 6"));
        EXPECT_TRUE (item (menu, 402).actif);
        EXPECT_EQ (item (menu, 402).raccourci, kMaj + kEfface);
        EXPECT_EQ (item (menu, 403).texte, "Clear all locks on step 6");
        EXPECT_TRUE (item (menu, 403).actif);
    }
    // This clears the whole step, not just knob B: targets 9 and 12 both leave step 5, which
    // brings lockCount to 0.
    e.basculeApprentissage (403, 1);
    EXPECT_EQ (e.texteStatut, "LOCKS OFF");
    EXPECT_EQ (courant (p)->tracks[2].steps[5].lockCount, 0);
    {
        const auto menu = e.construitMenuPotard (1);
        EXPECT_FALSE (item (menu, 402).actif);
        EXPECT_FALSE (item (menu, 403).actif);
        // Steps 0 and 40 still lock target 9, so the count drops from 3 to 2 and the track-wide
        // item stays useful.
        EXPECT_EQ (item (menu, 404).texte, "Clear this knob's locks on track (2)");
    }

    // The track-wide clear removes target 9 from every step of track 3.
    e.basculeApprentissage (404, 1);
    EXPECT_EQ (e.texteStatut, "B LOCKS OFF T3");
    // The pattern is read again after the edit, and the loop runs over the full track so that step
    // 40 is covered as well as the early steps. A null result means the step has no lock for that
    // target.
    const auto apres = courant (p);
    for (int s = 0; s < kStepsPerPiste; ++s)
        EXPECT_EQ (findStepLock (apres->tracks[2].steps[s], 9), nullptr) << s;
}

TEST (KnobMenus, LearnSectionsOfNamedControlsAndFixedSlots)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;

    // The pattern buttons learn into their fixed slots, never a named one.
    {
        const auto menu = e.construitMenuMidiSeul ("barPatNext");
        EXPECT_TRUE (textes (menu).contains ("MIDI  NEXT"));
        EXPECT_TRUE (textes (menu).contains ("KEY  NEXT"));
        EXPECT_EQ (item (menu, 710).id, 0);   // no pattern-lock section but for "level"
    }
    // Items 900 and 901 arm and forget a controller, 902 and 903 do the same for a key. For this
    // button 900 arms fixed slot 9, and findLearnSlot still gives -1 because no named slot was
    // allotted.
    e.executeApprentissage (900, "barPatNext");
    EXPECT_EQ (e.texteStatut, "LRN NEXT ?");
    EXPECT_EQ (p.midiLearn.learnArmSlot.load(), 9);
    EXPECT_EQ (p.findLearnSlot ("barPatNext"), -1);
    EXPECT_TRUE (item (e.construitMenuMidiSeul ("barPatNext"), 900).coche);
    e.executeApprentissage (900, "barPatNext");
    EXPECT_EQ (e.texteStatut, "LEARN OFF");
    p.midiLearn.learnedCc[9].store (20);
    EXPECT_EQ (item (e.construitMenuMidiSeul ("barPatNext"), 901).texte, "Forget MIDI (CC 20)");
    e.executeApprentissage (901, "barPatNext");
    EXPECT_EQ (e.texteStatut, "UNLINKED");
    EXPECT_EQ (p.midiLearn.learnedCc[9].load(), -1);

    // A named control takes a slot of its own when armed.
    e.executeApprentissage (900, "tempo");
    EXPECT_EQ (e.texteStatut, "LRN TEMPO ?");
    // Named slots start at 16, above the fixed ones, so a lower number here would mean that
    // "tempo" had landed on a knob or pattern button.
    const int slot = p.findLearnSlot ("tempo");
    EXPECT_GE (slot, 16);
    EXPECT_EQ (p.midiLearn.learnArmSlot.load(), slot);
    const auto arme = e.construitMenuMidiSeul ("tempo");
    EXPECT_EQ (item (arme, 900).texte, "Cancel MIDI Learn");

    // Key learn: asked, then cancelled; a bound key can be forgotten.
    e.executeApprentissage (902, "tempo");
    EXPECT_EQ (e.texteStatut, "KEY TEMPO ?");
    // controleAApprendre holds the name of the control waiting for a key. An empty string means no
    // key learn is pending, which is what the second 902 restores.
    EXPECT_EQ (e.controleAApprendre, "tempo");
    EXPECT_TRUE (item (e.construitMenuMidiSeul ("tempo"), 902).coche);
    e.executeApprentissage (902, "tempo");
    EXPECT_EQ (e.texteStatut, "KEY OFF");
    EXPECT_TRUE (e.controleAApprendre.isEmpty());

    // Any existing binding is removed first, so the disabled "Forget key" item doesn't depend on
    // whether "tempo" starts out with a key.
    p.removeShortcut ("tempo");
    EXPECT_FALSE (item (e.construitMenuMidiSeul ("tempo"), 903).actif);
    // setShortcut reports whether the binding was accepted. The test stops here if it wasn't,
    // since the menu text below needs the key.
    ASSERT_TRUE (p.setShortcut ("tempo", 'T'));
    const auto lie = e.construitMenuMidiSeul ("tempo");
    EXPECT_EQ (item (lie, 903).texte, "Forget key (" + keyCodeText ('T') + ")");
    EXPECT_TRUE (item (lie, 903).actif);
    e.executeApprentissage (903, "tempo");
    EXPECT_EQ (e.texteStatut, "KEY CLEARED");
    // Key code 0 means that the control has no shortcut.
    EXPECT_EQ (p.getShortcutKey ("tempo"), 0);

    // "level" carries its pattern lock too.
    EXPECT_EQ (item (e.construitMenuMidiSeul ("level"), 710).texte, "Lock to this pattern");
}

TEST (KnobMenus, LearnSaysFullWhenEveryNamedSlotIsTaken)
{
    EditorRig rig;
    auto& p = rig.processor();
    // The named slots run from 16 to 111, so 96 distinct names use them all up. A change to the
    // number of slots has to be matched here, or "tempo" would still find room.
    for (int i = 0; i < 96; ++i)
    {
        const int slot = p.armMidiLearnForControl ("step" + juce::String (i));
        ASSERT_GE (slot, 16) << i;
        // Each slot also receives a controller, so it counts as learned and not just armed. With i
        // ending at 95 the modulo never wraps; it only keeps the value within the MIDI range.
        p.midiLearn.learnedCc[(size_t) slot].store (i % 128);
    }
    rig.editor->executeApprentissage (900, "tempo");
    EXPECT_EQ (rig.editor->texteStatut, "LEARN FULL");
    // A refused request must leave nothing armed, or the next incoming controller could be learned
    // by a control the user didn't choose.
    EXPECT_EQ (p.midiLearn.learnArmSlot.load(), -1);
}

TEST (KnobMenus, AddingPagesSaysWhichPagesCame)
{
    // The page is zero-based and the count is not: asking for page 3 from a single page adds pages
    // 2 to 4, while page 1 adds one and reads "2/2".
    struct Cas { int page; const char* statut; int pages; };
    for (const auto& k : { Cas { 3, "+PAGES 2-4", 4 }, Cas { 1, "+PAGE 2/2", 2 } })
    {
        // Added pages stay with the pattern, so each case, and the menu route below, starts from a
        // fresh rig.
        EditorRig rig;
        rig.editor->ajoutePages (k.page);
        EXPECT_EQ (rig.editor->texteStatut, k.statut);
        EXPECT_EQ (rig.editor->nombrePages(), k.pages);
        EXPECT_EQ (rig.editor->pageVue, k.page);

        // Through the context menu's page items too.
        EditorRig autre;
        // The menu encodes the page in the item id, so 303 asks for page 3 and 301 for page 1.
        autre.editor->resultatMenuContexte (300 + k.page, 0, ui::plaque::trouveControle ("step1"));
        EXPECT_EQ (autre.editor->texteStatut, k.statut);
    }
}
