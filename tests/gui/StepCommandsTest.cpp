// The lock, random and step commands: step locks toggled on the held steps,
// lock clearing by target with its texts, random and cleared locks and
// steps, pattern locks of a page, transposition from a note, the way back
// to plain step editing, and the pattern-lock menu items.
#include "gui/EditorRig.h"
#include "gui/PatternPeek.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <map>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
// The one is widened before the shift, so steps 32 to 63 get their own bits too; an int shift
// would overflow there. Holding steps 2 and 6 gives 4 + 64 = 68.
uint64_t bit (int s) { return uint64_t (1) << s; }

// A copy of what one menu item shows, kept so a test can read it after the menu iterator is gone.
// The field order matters: articles() fills it by position.
struct Article
{
    juce::String texte;
    bool actif = false, coche = false;
    juce::String raccourci;
};

/** The items of a built menu by id, as a user would read them. */
std::map<int, Article> articles (const juce::PopupMenu& menu)
{
    std::map<int, Article> tous;
    // The true makes the iterator go down into submenus, so an item is found wherever the menu
    // nests it.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // Separators and other entries without a command carry ID 0 and are left out. If two items
        // shared an ID, the later one would replace the earlier in the map.
        if (item.itemID != 0)
            tous[item.itemID] = { item.text, item.isEnabled, item.isTicked, item.shortcutKeyDescription };
    }
    return tous;
}

} // namespace

// The same call is made twice on the same held steps: the first must write a lock on both, the
// second must take both away.
TEST (StepCommands, AKnobLockTogglesOnEveryHeldStep)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    // A lock target is 8 * page + knob, so page 1 with knob 2 gives the target 10 looked up below.
    p.uiPage.store (1);
    e.pasOuvert = 2;
    // The mask holds the open step as well as the other held one. The fields are set directly
    // here, without going through ouvrePas().
    e.pasTenus = bit (2) | bit (6);
    auto* knob = p.parameters.getParameter (p.getKnobParamId (2));
    knob->setValueNotifyingHost (0.6f);

    e.basculeVerrouPas (2);
    EXPECT_EQ (e.texteStatut, "LOCK 3 ON");
    for (int s : { 2, 6 })
    {
        const auto copie = courant (p);   // the copy outlives the lock pointer into it
        const auto* lock = findStepLock (copie->tracks[0].steps[s], 10);
        ASSERT_NE (lock, nullptr) << s;
        // Compared with what the parameter reads back, not with 0.6, so a parameter that rounds
        // its value would still match.
        EXPECT_FLOAT_EQ (lock->value, knob->getValue());
    }
    // Step 4 lies between the two held steps: a lock here would mean that a range was written
    // instead of the mask.
    EXPECT_EQ (courant (p)->tracks[0].steps[4].lockCount, 0);
    EXPECT_TRUE (e.pasAVerrou (2));

    e.basculeVerrouPas (2);
    EXPECT_EQ (e.texteStatut, "LOCK 3 OFF");
    for (int s : { 2, 6 })
        EXPECT_EQ (courant (p)->tracks[0].steps[s].lockCount, 0) << s;
}

// Each row clears one control's target in a fresh editor, then checks both what went and what had
// to stay beside it.
TEST (StepCommands, ClearingLocksSaysWhatItCleared)
{
    struct Cas
    {
        const char* controle;
        int pasOuvert;     // -1 none
        int banque;        // -1 none
        bool transp;
        const char* statut;
        bool flash;
    };
    // The same control can mean different targets. A data knob needs an open step, and means the
    // transposition when that page is on; "step5" is pattern C5 while bank 2 is held, but step 5
    // of the current pattern otherwise.
    const Cas cas[] = {
        { "data8", -1, -1, false, "NO STEP", false },
        { "data3", 5, -1, false, "CLR LK C", true },
        { "data1", 5, -1, true, "CLR TRN LK", false },
        { "track2", -1, -1, false, "CLR LK T2", true },
        { "step5", -1, 2, false, "CLR LK C5", true },
        { "ledScale2", -1, -1, false, "CLR LK P2", true },
        { "step5", -1, -1, false, "CLR LK S5", true },
        { "enter", -1, -1, false, "NO TARGET", false },
    };

    for (const auto& c : cas)
    {
        // A new rig for each row, so locks cleared by one case cannot make the next one pass.
        EditorRig rig;
        auto& p = rig.processor();
        auto& e = *rig.editor;
        // With page 2 shown, "data3" is knob index 2 and its target is 2 * 8 + 2 = 18, the lock
        // set on every prepared step below.
        p.uiPage.store (2);
        prepare (p, [] (Motif& m) {
            // Two tracks of 32 steps, so that a track clear and a page clear each have locked
            // steps just outside their target.
            for (int t : { 0, 1 })
                for (int s = 0; s < 32; ++s)
                {
                    m.tracks[t].steps[s] = pasGarni (60);
                    setStepLock (m.tracks[t].steps[s], 18, 20, 0.4f);   // FLTR knob 3
                }
        });
        auto banque = makeMotif();
        banque->tracks[3].steps[1] = pasGarni (50);
        // Patterns are numbered 16 to a bank: bank C is 2, so C5 is 2 * 16 + 4 = 36.
        p.storePattern (36, *banque);   // C5
        // Taken after the whole setup, so a refused command can be checked by comparing the full
        // pattern with it.
        const auto avant = courant (p);

        e.pasOuvert = c.pasOuvert;
        // With no open step the mask must be 0; calling bit (-1) would be an undefined shift.
        e.pasTenus = c.pasOuvert >= 0 ? bit (c.pasOuvert) : 0;
        e.banqueTenue = c.banque;
        p.transpPageOn.store (c.transp ? 1 : 0);
        // Reset before the command, so the -1 expected in rows without a flash means that this
        // command set none.
        e.ligneFlash = -1;

        e.effaceVerrousCible (trouveControle (c.controle));
        EXPECT_EQ (e.texteStatut, c.statut) << c.controle;
        EXPECT_EQ (e.ligneFlash, c.flash ? indexOf (trouveControle (c.controle)) : -1) << c.controle;
        if (c.flash)
        {
            EXPECT_EQ (e.couleurFlash, 0xffffffffu);
        }

        const auto apres = courant (p);
        // The expected status also picks the branch of checks, so a new row with a new text falls
        // into the last one, which demands an unchanged pattern.
        const juce::String quoi (c.statut);
        if (quoi == "CLR LK C")
        {
            EXPECT_EQ (findStepLock (apres->tracks[0].steps[5], 18), nullptr);
            EXPECT_NE (findStepLock (apres->tracks[0].steps[4], 18), nullptr);
        }
        else if (quoi == "CLR TRN LK")
        {
            EXPECT_FALSE (apres->tracks[0].steps[5].hasTranspose);
            // A step's transposition is held apart from its knob locks: clearing it leaves the
            // lock count at the 3 of a prepared step.
            EXPECT_EQ (apres->tracks[0].steps[5].lockCount, 3);
        }
        else if (quoi == "CLR LK T2")
        {
            for (int s = 0; s < 32; ++s)
                EXPECT_EQ (apres->tracks[1].steps[s].lockCount, 0);
            EXPECT_EQ (apres->tracks[0].steps[0].lockCount, 3);
        }
        else if (quoi == "CLR LK C5")
        {
            auto lu = makeMotif();
            // The call fills lu as well as returning the pattern, which is why the next line can
            // read the note from lu. The note shows that only the locks were cleared.
            EXPECT_EQ (p.getPatternCopy (*lu, 36).tracks[3].steps[1].lockCount, 0);
            EXPECT_EQ (lu->tracks[3].steps[1].note, 50);
            // Clearing a stored pattern of the bank must not touch the current one.
            EXPECT_TRUE (memesOctets (*apres, *avant));
        }
        else if (quoi == "CLR LK P2")
        {
            // Page 2 covers steps 16 to 31. Both ends are checked, then step 15, the last one of
            // page 1.
            EXPECT_EQ (apres->tracks[0].steps[16].lockCount, 0);
            EXPECT_EQ (apres->tracks[0].steps[31].lockCount, 0);
            EXPECT_EQ (apres->tracks[0].steps[15].lockCount, 3);
        }
        else if (quoi == "CLR LK S5")
        {
            EXPECT_EQ (apres->tracks[0].steps[4].lockCount, 0);
            EXPECT_EQ (apres->tracks[0].steps[3].lockCount, 3);
        }
        else
        {
            // "NO STEP" and "NO TARGET" end here: a refused command changes no byte of the
            // pattern.
            EXPECT_TRUE (memesOctets (*apres, *avant)) << c.controle;
        }
    }
}

TEST (StepCommands, RandomAndClearedLocksNameTheStepsAndThePages)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;

    // A marker text, so a call that writes nothing can be told from one that writes its status
    // again.
    e.texteStatut = "-";
    e.verrousAleatoires (true, 0);
    EXPECT_EQ (e.texteStatut, "-");   // no steps, nothing

    // True picks the machine page, shown as SYN, whose targets are 0 to 7; false picks the others,
    // shown as PRM. One step is named, several are counted.
    e.verrousAleatoires (true, bit (4));
    EXPECT_EQ (e.texteStatut, "RND LK S5 SYN");
    // pas is a reference into this copy, so the copy needs a name to stay alive while the locks
    // are read.
    const auto copiePas = courant (p);
    const auto& pas = copiePas->tracks[0].steps[4];
    ASSERT_GT (pas.lockCount, 0);
    for (int i = 0; i < pas.lockCount; ++i)
        EXPECT_LT (pas.locks[i].target, 8);

    // Steps 0 to 11, a mask of 4095. Step 4 is among them and still has its SYN locks from the
    // call above.
    uint64_t douze = 0;
    for (int s = 0; s < 12; ++s)
        douze |= bit (s);
    e.verrousAleatoires (false, douze);
    EXPECT_EQ (e.texteStatut, "RND LK 12S PRM");
    EXPECT_GT (courant (p)->tracks[0].steps[11].lockCount, 0);

    // In this mode the same command removes locks instead of drawing them, and the text changes
    // from RND to CLR.
    e.modeEffacement = true;
    e.verrousAleatoires (false, douze);
    EXPECT_EQ (e.texteStatut, "CLR LK 12S PRM");
    for (int s = 0; s < 12; ++s)
    {
        const auto copieReste = courant (p);
        const auto& reste = copieReste->tracks[0].steps[s];
        for (int i = 0; i < reste.lockCount; ++i)
            EXPECT_LT (reste.locks[i].target, 8) << s;   // the machine page's stay
    }
    // Keeps the loop above from passing on empty steps: the SYN locks of step 4 must have survived
    // the PRM clear.
    EXPECT_GT (courant (p)->tracks[0].steps[4].lockCount, 0);
}

TEST (StepCommands, RandomAndClearedStepsAndNotes)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    prepare (p, [] (Motif& m) {
        for (int s : { 0, 1, 8, 9 })
            m.tracks[0].steps[s] = pasGarni (70);
    });

    e.modeEffacement = true;
    e.pasAleatoires (true, bit (0) | bit (1) | bit (8));
    EXPECT_EQ (e.texteStatut, "CLR NOTE 3S");
    const auto apres = courant (p);
    // A cleared note goes back to the default 60. Step 9 was left out of the mask and keeps its
    // 70.
    for (int s : { 0, 1, 8 })
        EXPECT_EQ (apres->tracks[0].steps[s].note, 60) << s;
    EXPECT_EQ (apres->tracks[0].steps[9].note, 70);

    e.pasAleatoires (false, bit (9));
    EXPECT_EQ (e.texteStatut, "CLR STEP S10");
    // Without the note flag the whole step is reset, so it must equal a newly made one in every
    // compared field.
    EXPECT_EQ (courant (p)->tracks[0].steps[9], Pas());

    e.modeEffacement = false;
    e.pasAleatoires (false, bit (2));
    // Random results have no fixed value to compare with, so just the texts are checked here.
    EXPECT_EQ (e.texteStatut, "RND STEP S3");
    e.pasAleatoires (true, bit (2) | bit (3));
    EXPECT_EQ (e.texteStatut, "RND NOTE 2S");
}

TEST (StepCommands, PatternLocksOfAPageAreSetWithRandomValuesOrRemoved)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    const int machine = usableMachineIndex (p.machineChoice[0].load());
    std::vector<int> emplacements;
    // Which knobs are plain depends on the track's machine, so the slots to check are collected
    // for the machine loaded now.
    for (int k = 0; k < 8; ++k)
        if (isPlainMachineKnob (k, machine))
            emplacements.push_back (p.getParamSlot (paramId (0, 0, k)));
    // With no slot the loops below would check nothing and still pass.
    ASSERT_FALSE (emplacements.empty());

    e.verrouilleOuAleaPage (true, false);
    EXPECT_EQ (e.texteStatut, "RND PLK SYN T1");
    for (int s : emplacements)
        EXPECT_TRUE (p.isParamLocked (s)) << s;

    // The second flag turns the same page command from locking into clearing.
    e.verrouilleOuAleaPage (true, true);
    EXPECT_EQ (e.texteStatut, "CLR PLK SYN T1");
    for (int s : emplacements)
        EXPECT_FALSE (p.isParamLocked (s)) << s;

    p.uiTrack.store (3);
    e.verrouilleOuAleaPage (false, false);
    EXPECT_EQ (e.texteStatut, "RND PLK PRM T4");
    // The count covers the whole pattern and cannot tell whose locks they are, so the next line
    // checks that track 1 got none.
    EXPECT_GT (p.countPatternLocks (p.currentPattern.load()), 0);
    EXPECT_FALSE (p.isParamLocked (p.getParamSlot (paramId (0, 1, 0))));   // another track's stay
}

TEST (StepCommands, APlayedNoteTransposesThePatternOrWithFunctionTheTrack)
{
    struct Cas { int note; bool fonction; int piste; const char* statut; };
    // Note 60 is the zero point and the result is held to 36 either way: 100 gives 40, cut to +36,
    // and 20 gives -40, cut to -36.
    const Cas cas[] = {
        { 100, false, 0, "PAT +36" },
        { 20, false, 0, "PAT -36" },
        { 65, false, 0, "PAT +5" },
        { 60, false, 0, "PAT 0" },
        { 48, true, 1, "T2 -12" },
    };
    // One rig serves all rows on purpose: the value is set, not added. Note 65 after a -36 must
    // give +5, not -31.
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    for (const auto& c : cas)
    {
        p.uiTrack.store (c.piste);
        e.fonctionVerrouillee = c.fonction;
        e.transposeDepuisNote (c.note);
        EXPECT_EQ (e.texteStatut, c.statut);
        // The function latch lasts for one command; left on, it would send the next note to the
        // track again.
        EXPECT_FALSE (e.fonctionVerrouillee);
        const int attendu = juce::jlimit (-36, 36, c.note - 60);
        const auto m = courant (p);
        EXPECT_EQ (c.fonction ? (int) m->tracks[c.piste].transpose : (int) m->transpose, attendu) << c.statut;
    }
}

TEST (StepCommands, BackToStepsLeavesEveryModeAndClosesTheStep)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    // Opening a step through the command also publishes it to the processor, as an index and as a
    // mask. Both must be taken back at the end.
    e.ouvrePas (3);
    EXPECT_EQ (p.selectedStep.load(), 3);
    EXPECT_EQ (p.selectedStepMask.load(), bit (3));
    // Every mode is switched on at once, so a single call has to leave them all whatever their
    // order.
    e.vueSong = true;
    e.songExtra = true;
    e.banqueTenue = 2;
    e.modeTempo = true;
    e.modeEditionPas = 2;
    e.declencheurChoisi = 1;
    e.fonctionVerrouillee = true;
    p.arpPageOn.store (1);
    p.pageMode.store (2);

    e.retourPas();
    EXPECT_EQ (e.texteStatut, "STEPS T1");
    EXPECT_EQ (e.pasOuvert, -1);
    EXPECT_EQ (e.pasTenus, 0u);
    EXPECT_EQ (p.selectedStep.load(), -1);
    EXPECT_EQ (p.selectedStepMask.load(), 0u);
    EXPECT_FALSE (e.vueSong || e.songExtra || e.modeTempo || e.fonctionVerrouillee);
    EXPECT_EQ (e.banqueTenue, -1);
    EXPECT_EQ (e.modeEditionPas, 0);
    EXPECT_EQ (e.declencheurChoisi, 0);
    EXPECT_EQ (p.arpPageOn.load(), 0);
    EXPECT_EQ (p.pageMode.load(), -1);
}

TEST (StepCommands, TheOpenStepsOwnTransposition)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    p.transpPageOn.store (1);
    e.ouvrePas (6);
    EXPECT_TRUE (e.editionTranspositionPas());
    // The step's transposition has the same limit as the pattern's: 50 is stored as 36.
    e.metTranspositionPas (50);
    EXPECT_TRUE (courant (p)->tracks[0].steps[6].hasTranspose);
    EXPECT_EQ (courant (p)->tracks[0].steps[6].transpose, 36);
    // While the transposition page is on, knob 0 reports the step's transposition as its lock;
    // this test sets no knob lock.
    EXPECT_TRUE (e.pasAVerrou (0));
    e.retireTranspositionPas();
    EXPECT_FALSE (courant (p)->tracks[0].steps[6].hasTranspose);
    // A held bank takes precedence: the open step is then no longer the one whose transposition is
    // edited.
    e.banqueTenue = 0;
    EXPECT_FALSE (e.editionTranspositionPas());
}

TEST (StepCommands, PatternLockItemsAreEnabledOnlyWhenTheyCanAct)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;

    juce::PopupMenu sans;
    e.menuVerrouMotif (sans, -1);
    auto vus = articles (sans);
    // Checked first because reading a missing ID from the map would insert a disabled item, and
    // the checks below would pass on it.
    ASSERT_EQ (vus.count (710) + vus.count (711) + vus.count (700), 3u);
    EXPECT_FALSE (vus[710].actif);
    EXPECT_FALSE (vus[711].actif);
    EXPECT_FALSE (vus[700].actif);
    EXPECT_EQ (vus[700].texte, "Clear pattern locks");
    // The symbol is written as UTF-8 bytes and has to be wrapped: juce::String expects plain ASCII
    // from a bare char literal.
    EXPECT_EQ (vus[710].raccourci, juce::String (juce::CharPointer_UTF8 ("\xe2\x8c\x98")) + " drag");

    const int emplacement = e.emplacementDuControle ("data1");
    ASSERT_GE (emplacement, 0);
    EXPECT_EQ (e.emplacementDuControle ("level"), p.getParamSlot (paramIdLev (0)));
    // A control with no parameter behind it has no slot, and -1 is also what the menu takes as
    // "nothing to lock".
    EXPECT_EQ (e.emplacementDuControle ("enter"), -1);

    juce::PopupMenu libre;
    e.menuVerrouMotif (libre, emplacement);
    vus = articles (libre);
    EXPECT_TRUE (vus[710].actif);
    EXPECT_FALSE (vus[710].coche);
    EXPECT_FALSE (vus[711].actif);

    // Item 710 locks the slot, 711 frees it and 700 clears the whole pattern. The lock enables the
    // last two and leaves 710 ticked but disabled.
    e.executeVerrouMotif (710, emplacement);
    EXPECT_EQ (e.texteStatut, "+PLK");
    EXPECT_TRUE (p.isParamLocked (emplacement));
    juce::PopupMenu verrouille;
    e.menuVerrouMotif (verrouille, emplacement);
    vus = articles (verrouille);
    EXPECT_FALSE (vus[710].actif);
    EXPECT_TRUE (vus[710].coche);
    EXPECT_TRUE (vus[711].actif);
    EXPECT_TRUE (vus[700].actif);
    EXPECT_EQ (vus[700].texte, "Clear pattern locks (1)");

    juce::PopupMenu interdit;
    e.menuEffaceVerrousMotif (interdit, p.currentPattern.load(), false);
    // The caller's flag can disable the item even though the pattern holds a lock at this point.
    EXPECT_FALSE (articles (interdit)[700].actif);
    juce::PopupMenu permis;
    e.menuEffaceVerrousMotif (permis, p.currentPattern.load(), true);
    EXPECT_TRUE (articles (permis)[700].actif);

    e.executeVerrouMotif (711, emplacement);
    EXPECT_EQ (e.texteStatut, "-PLK");
    EXPECT_FALSE (p.isParamLocked (emplacement));
    // Locked again so that the clear has something to remove. Clearing needs no slot, hence the -1
    // on the next line.
    e.executeVerrouMotif (710, emplacement);
    e.executeVerrouMotif (700, -1);
    EXPECT_EQ (e.texteStatut, "CLR PLK A1");
    EXPECT_FALSE (p.isParamLocked (emplacement));

    e.texteStatut = "-";
    // Locking without a slot is ignored, and the marker text shows that not even a status is
    // written.
    e.executeVerrouMotif (710, -1);
    EXPECT_EQ (e.texteStatut, "-");
}
