// The 30 Hz refresh tick, called directly: its countdowns, what it hands the
// processor and takes from it, and the sound browser's test note.
#include "gui/EditorFixture.h"

#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
void ticks (PlaqueEditor& e, int n)
{
    for (int i = 0; i < n; ++i)
        e.timerCallback();
}
} // namespace

class DisplayRefresh : public EditorFixture
{
};

TEST_F (DisplayRefresh, CountdownsRunInTicks)
{
    // The status line: 45 ticks.
    e.afficheStatut ("SAVED");
    ticks (e, 44);
    EXPECT_EQ (e.decompteStatut, 1);
    ticks (e, 1);
    EXPECT_EQ (e.decompteStatut, 0);

    // A flash: 12 ticks, then no flash row.
    e.flasheControle (trouveControle ("copy"), 'c');
    EXPECT_EQ (e.couleurFlash, 0xfffd4633u);
    ticks (e, 11);
    EXPECT_EQ (e.ligneFlash, indexOf (trouveControle ("copy")));
    EXPECT_EQ (e.modele.ligneFlash, e.ligneFlash);
    ticks (e, 1);
    EXPECT_EQ (e.ligneFlash, -1);
    EXPECT_EQ (e.modele.ligneFlash, -1);
    e.flasheControle (trouveControle ("paste"), 'v');
    EXPECT_EQ (e.couleurFlash, 0xff4fd46au);
    e.flasheControle (trouveControle ("clear"), 'x');
    EXPECT_EQ (e.couleurFlash, 0xffffffffu);
    e.flasheControle (nullptr, 'c');
    EXPECT_EQ (e.ligneFlash, indexOf (trouveControle ("clear")));

    // A tapped key is drawn pressed for its ticks; a held one until released.
    e.nomAppuye = "enter";
    e.decompteAppuye = 4;
    ticks (e, 3);
    EXPECT_EQ (e.nomAppuye, "enter");
    ticks (e, 1);
    EXPECT_TRUE (e.nomAppuye.isEmpty());
    EXPECT_TRUE (e.modele.nomAppuye.isEmpty());
    e.nomAppuye = "step3";
    e.decompteAppuye = 1000000;
    ticks (e, 100);
    EXPECT_EQ (e.nomAppuye, "step3");
    EXPECT_EQ (e.decompteAppuye, 1000000);
}

TEST_F (DisplayRefresh, TriggerFlashesFollowTheChainsCounters)
{
    auto& chains = rig.processor().mixer.chains;

    // Whatever the counters say on the first tick is where they start.
    chains[2].noteCounter.store (17);
    e.timerCallback();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (e.flashPistes[i], 0) << i;
    EXPECT_TRUE (e.compteursLus);

    chains[2].noteCounter.store (18);
    e.timerCallback();
    EXPECT_EQ (e.flashPistes[2], 3);
    EXPECT_EQ (e.flashPistes[1], 0);
    ticks (e, 2);
    EXPECT_EQ (e.flashPistes[2], 1);
    ticks (e, 1);
    EXPECT_EQ (e.flashPistes[2], 0);
    ticks (e, 5);
    EXPECT_EQ (e.flashPistes[2], 0);

    // Any change counts, a counter going back too.
    chains[2].noteCounter.store (3);
    e.timerCallback();
    EXPECT_EQ (e.flashPistes[2], 3);
}

TEST_F (DisplayRefresh, HandsOverTransposeFunctionAndTheLearnedFunctionStamp)
{
    // The TRANSP latch: the flag is mirrored, the pending note is taken once.
    p.transpPageOn.store (1);
    p.pendingTransposeNote.store (64);
    e.timerCallback();
    EXPECT_EQ (p.transpPageSeen.load(), 1);
    EXPECT_EQ (p.pendingTransposeNote.load(), -1);
    p.transpPageOn.store (0);
    p.pendingTransposeNote.store (62);
    e.timerCallback();
    EXPECT_EQ (p.transpPageSeen.load(), 0);
    EXPECT_EQ (p.pendingTransposeNote.load(), -1);   // taken even with the page off

    // FUNCTION goes to the processor from the latch, a Shift press, or Shift held.
    struct Case { bool latched, mouse, shift; uint8_t held; };
    const Case cases[] = {
        { false, false, false, 0 }, { true, false, false, 1 }, { false, true, false, 1 }, { false, false, true, 1 },
    };
    for (const auto& c : cases)
    {
        e.fonctionVerrouillee = c.latched;
        e.fonctionTenueSouris = c.mouse;
        e.modificateursTempsReel = [shift = c.shift] { return shift ? juce::ModifierKeys::shiftModifier : 0; };
        e.timerCallback();
        EXPECT_EQ (p.functionHeld.load(), c.held) << c.latched << c.mouse << c.shift;
    }
    e.modificateursTempsReel = [] { return juce::ModifierKeys(); };
    e.fonctionTenueSouris = false;

    // A learned FUNCTION press lets the latch go once it is over 350 ms old.
    e.fonctionVerrouillee = true;
    p.learnedFunctionTime.store ((int) (rig.now - 350));
    e.timerCallback();
    EXPECT_NE (p.learnedFunctionTime.load(), 0);
    EXPECT_TRUE (e.fonctionVerrouillee);
    rig.now += 1;
    e.timerCallback();
    EXPECT_EQ (p.learnedFunctionTime.load(), 0);
    EXPECT_FALSE (e.fonctionVerrouillee);

    // The soft-takeover hint becomes the status text and is taken.
    p.midiLearn.pickupHintText = "LEVEL >>";
    e.timerCallback();
    EXPECT_EQ (e.texteStatut, "LEVEL >>");
    EXPECT_EQ (e.decompteStatut, 45);
    EXPECT_TRUE (p.midiLearn.pickupHintText.isEmpty());
}

TEST_F (DisplayRefresh, BrowserTestNoteEndsOnTheTrackItBeganOn)
{
    auto& keys = p.keyboardState;
    p.machineChoice[3].store (findMachine ("dp_bbox"));
    e.navigateurSons = true;

    // Track 2 (a plain machine) plays 60 once the count runs out.
    p.uiTrack.store (1);
    e.decompteAudition = 4;
    ticks (e, 3);
    EXPECT_FALSE (keys.isNoteOn (2, 60));
    ticks (e, 1);
    EXPECT_TRUE (keys.isNoteOn (2, 60));
    EXPECT_EQ (p.auditionNote[1].load(), 60);

    // The user moves to the drum track and browses on: the note on track 2
    // ends there, and the drum track plays 48.
    p.uiTrack.store (3);
    e.decompteAudition = 1;
    e.timerCallback();
    EXPECT_FALSE (keys.isNoteOn (2, 60));
    EXPECT_EQ (p.auditionNote[1].load(), -1);
    EXPECT_TRUE (keys.isNoteOn (4, 48));
    EXPECT_EQ (p.auditionNote[3].load(), 48);
    EXPECT_EQ (e.noteAuditionnee, 48);
    EXPECT_EQ (e.pisteAuditionnee, 3);

    // With the browser closed the count runs out silently.
    e.navigateurSons = false;
    e.decompteAudition = 1;
    e.timerCallback();
    EXPECT_TRUE (keys.isNoteOn (4, 48));

    // Closing the editor ends the audition too.
    rig.editor.reset();
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE (keys.isNoteOn (channel, note)) << channel << " " << note;
    EXPECT_EQ (p.auditionNote[3].load(), -1);
}
