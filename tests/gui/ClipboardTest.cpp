// The clipboard as a user meets it: copy, clear, paste and duplicate of a
// step, a page, a track with its sound and a whole pattern, a second clear
// that puts the first one back, and the targets the panel's controls name.
#include "gui/EditorFixture.h"
#include "gui/PatternPeek.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
// Calls the editor's copy, paste, clear and duplicate with a kind of target and an index, then
// checks the returned bool, the status text and the pattern read back from the processor. For a
// page or a track, index -1 leaves the choice to the page shown or to uiTrack. Call order matters
// within a test, because the clipboard and the restore that a clear leaves behind carry over from
// one call to the next. Whole patterns are compared with a snapshot taken through courant before
// the edit. The last test covers the step before all this, from a panel control to its kind, index
// and validity.
juce::RangedAudioParameter* parametre (ZantoAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getParameter (id);
}

// The value is normalised, from 0 to 1, not in the parameter's own units. The id must name an
// existing parameter, since the pointer is used unchecked.
void metValeur (ZantoAudioProcessor& p, const juce::String& id, float normalise)
{
    parametre (p, id)->setValueNotifyingHost (normalise);
}

// Sets just the choice parameter, turning the machine's registry index into the normalised value
// that the host call takes. The track adopts the machine when updateTrackMachines runs, so a test
// that goes on to set knobs must call that first.
void metMachine (ZantoAudioProcessor& p, int piste, const char* id)
{
    auto* choix = parametre (p, trackMachineId (piste));
    choix->setValueNotifyingHost (choix->convertTo0to1 ((float) findMachine (id)));
}

// The inverse of metMachine: the normalised value goes back to a registry index that can be
// compared with findMachine.
int machineDe (ZantoAudioProcessor& p, int piste)
{
    auto* choix = parametre (p, trackMachineId (piste));
    return (int) choix->convertFrom0to1 (choix->getValue());
}

} // namespace

class Clipboard : public EditorFixture
{
protected:
    /** Track 0 of 32 steps, each garnished (notes 40..71), shown. */
    void deuxPagesGarnies()
    {
        prepare (p, [] (Motif& m) {
            m.tracks[0].length = 32;
            for (int s = 0; s < 32; ++s)
                m.tracks[0].steps[s] = pasGarni (40 + s);
        });
        // The pattern was changed behind the editor's back, so the editor must read it again
        // before it can know that there are two pages.
        e.rafraichitMotif();
    }
};

TEST_F (Clipboard, ANoteCopiedOntoAnotherStepIsAnExactCopyWithItsLocks)
{
    prepare (p, [] (Motif& m) { m.tracks[0].steps[4] = pasGarni (67); });
    const auto avant = courant (p);

    EXPECT_TRUE (e.copie (GenreCible::NOTE, 4));
    EXPECT_EQ (e.texteStatut, "COPY NOTE");
    EXPECT_TRUE (e.colle (GenreCible::NOTE, 8));
    EXPECT_EQ (e.texteStatut, "PASTE NOTE");

    // The expected pattern is the snapshot with step 8 alone replaced, so the byte comparison also
    // catches a stray change to another step, track or setting.
    auto attendu = makeMotif (*avant);
    attendu->tracks[0].steps[8] = avant->tracks[0].steps[4];
    EXPECT_TRUE (memesOctets (*courant (p), *attendu));
    // Guards against a copy that matches merely because both steps are empty: pasGarni gives a
    // step two locks.
    EXPECT_EQ (courant (p)->tracks[0].steps[8].lockCount, 2);

    // A step outside the track names nothing.
    EXPECT_FALSE (e.colle (GenreCible::NOTE, 64));
    EXPECT_EQ (e.texteStatut, "NO TARGET");
}

TEST_F (Clipboard, APageOfATrackOf48StepsCopiesWhatLiesBeyondItsLength)
{
    prepare (p, [] (Motif& m) {
        m.tracks[0].length = 48;
        // Steps past the length are filled too, or a copy that stopped at step 48 would go
        // unnoticed. The note is the step plus 30, so it tells where a step came from: step 48
        // holds 78, which must turn up at step 0 after the paste.
        for (int s = 0; s < kStepsPerPiste; ++s)
            m.tracks[0].steps[s] = pasGarni (s + 30);
    });
    e.rafraichitMotif();

    // Page 4 (index 3) holds steps 48..63, outside the 48 steps played.
    ASSERT_TRUE (e.copie (GenreCible::PAGE, 3));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (e.presse.page[(size_t) i], courant (p)->tracks[0].steps[48 + i]) << i;
    ASSERT_TRUE (e.colle (GenreCible::PAGE, 0));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (courant (p)->tracks[0].steps[i].note, 78 + i) << i;

    // Without an index the page shown is the target, within the track's three pages.
    e.pageVue = 3;
    // The page shown is set one too far on purpose. 48 steps make pages 0 to 2, so index 3 is held
    // to 2, whose first step is 32 and carries note 30 + 32 = 62.
    ASSERT_TRUE (e.copie (GenreCible::PAGE, -1));
    EXPECT_EQ (e.presse.page[0].note, 30 + 32);
}

TEST_F (Clipboard, ClearingANoteTakesOnlyItsLocks)
{
    prepare (p, [] (Motif& m) { m.tracks[0].steps[5] = pasGarni (70); });

    EXPECT_TRUE (e.efface (GenreCible::NOTE, 5));
    EXPECT_EQ (e.texteStatut, "CLEAR NOTE LK");
    const auto apres = courant (p);   // the copy outlives the references into it
    const auto& pas = apres->tracks[0].steps[5];
    // Trig, note and ratchet belong to the step itself and stay; the locks and the transposition
    // are what a note clear removes.
    EXPECT_TRUE (pas.trig);
    EXPECT_EQ (pas.note, 70);
    EXPECT_EQ (pas.ratchet, 3);
    EXPECT_EQ (pas.lockCount, 0);
    EXPECT_FALSE (pas.hasTranspose);
}

TEST_F (Clipboard, ASecondClearOfTheSamePagePutsThePatternBackAsItWas)
{
    deuxPagesGarnies();
    const auto avant = courant (p);

    EXPECT_TRUE (e.efface (GenreCible::PAGE, 1));
    EXPECT_EQ (e.texteStatut, "CLEAR PAGE");
    for (int s = 16; s < 32; ++s)
        EXPECT_EQ (courant (p)->tracks[0].steps[s], Pas()) << s;
    // Step 3 lies on page 0, next to the cleared steps 16 to 31, and shows that the clear kept to
    // its page.
    EXPECT_EQ (courant (p)->tracks[0].steps[3], avant->tracks[0].steps[3]);

    // An edit elsewhere in between goes too: the pattern is the one before the clear.
    prepare (p, [] (Motif& m) { m.tracks[2].steps[7].trig = true; });
    // The return value tells the two outcomes apart: true when the target was cleared, false when
    // the earlier state was put back.
    EXPECT_FALSE (e.efface (GenreCible::PAGE, 1));
    EXPECT_EQ (e.texteStatut, "UNDO PAGE");
    EXPECT_TRUE (memesOctets (*courant (p), *avant));

    // A third clear clears again.
    EXPECT_TRUE (e.efface (GenreCible::PAGE, 1));
    EXPECT_EQ (courant (p)->tracks[0].steps[20], Pas());
}

TEST_F (Clipboard, AClearAfterAPasteClearsAgainAndACopyForgetsTheClear)
{
    deuxPagesGarnies();

    ASSERT_TRUE (e.copie (GenreCible::PAGE, 0));
    ASSERT_TRUE (e.efface (GenreCible::PAGE, 1));
    ASSERT_TRUE (e.colle (GenreCible::PAGE, 1));
    // Page 0 starts at note 40 and page 1 started at 56, so 40 here proves that the paste landed.
    // The paste also drops the restore left by the clear, which is why the next clear of the same
    // page clears again.
    EXPECT_EQ (courant (p)->tracks[0].steps[16].note, 40);
    EXPECT_TRUE (e.efface (GenreCible::PAGE, 1));
    EXPECT_EQ (e.texteStatut, "CLEAR PAGE");
    EXPECT_EQ (courant (p)->tracks[0].steps[16], Pas());

    // A copy between two clears: the second clears, it does not restore.
    ASSERT_TRUE (e.efface (GenreCible::PAGE, 0));
    // The kind and index copied differ from those cleared: a copy of something else is enough to
    // drop the pending restore.
    ASSERT_TRUE (e.copie (GenreCible::NOTE, 3));
    EXPECT_TRUE (e.efface (GenreCible::PAGE, 0));
    EXPECT_EQ (e.texteStatut, "CLEAR PAGE");
}

TEST_F (Clipboard, ClearingATrackTwiceBringsBackItsStepsAndItsSound)
{
    p.uiTrack.store (1);
    prepare (p, [] (Motif& m) {
        m.tracks[1].length = 24;
        m.tracks[1].speed = 3;
        for (int s = 0; s < 24; ++s)
            m.tracks[1].steps[s] = pasGarni (50 + s);
    });
    const auto knob = paramId (1, 1, 0);
    metValeur (p, knob, 0.3f);
    // The parameter rounds to one of its positions, so the value read back, not 0.3, is what the
    // restore must return.
    const float valeur = parametre (p, knob)->getValue();   // on the knob's 128 positions
    const auto avant = courant (p);

    EXPECT_TRUE (e.efface (GenreCible::TRACK, -1));
    EXPECT_EQ (e.texteStatut, "CLEAR TRACK");
    const auto efface = courant (p);
    for (int s = 0; s < kStepsPerPiste; ++s)
        EXPECT_EQ (efface->tracks[1].steps[s], Pas()) << s;
    EXPECT_EQ (efface->tracks[1].length, 24);   // the track's own settings stay
    EXPECT_EQ (efface->tracks[1].speed, 3);

    // Moving the knob after the clear makes the check at the end meaningful: the old value can
    // come back only if the restore sets the sound too.
    metValeur (p, knob, 0.9f);
    EXPECT_FALSE (e.efface (GenreCible::TRACK, -1));
    EXPECT_EQ (e.texteStatut, "UNDO TRACK");
    EXPECT_TRUE (memesOctets (*courant (p), *avant));
    EXPECT_FLOAT_EQ (parametre (p, knob)->getValue(), valeur);
}

TEST_F (Clipboard, APasteOfAnotherKindOrOfNothingChangesNothing)
{
    prepare (p, [] (Motif& m) { m.tracks[0].steps[2] = pasGarni (61); });
    const auto avant = courant (p);

    EXPECT_FALSE (e.colle (GenreCible::NOTE, 3));
    EXPECT_EQ (e.texteStatut, "PASTE NOTE ?");
    ASSERT_TRUE (e.copie (GenreCible::PAGE, 0));
    // The clipboard now holds a page, so this refusal comes from the kind not matching, where the
    // one above came from an empty clipboard.
    EXPECT_FALSE (e.colle (GenreCible::TRACK, -1));
    EXPECT_EQ (e.texteStatut, "PASTE TRACK ?");
    EXPECT_TRUE (memesOctets (*courant (p), *avant));
}

TEST_F (Clipboard, ADuplicateNeedsANextTarget)
{
    struct Cas { GenreCible genre; int index; int piste; const char* statut; };
    const Cas cas[] = {
        { GenreCible::TRACK, -1, 5, "DUP ?" },      // track 6 has none after it
        { GenreCible::PATTERN, 127, 0, "DUP ?" },   // H16
        { GenreCible::PAGE, 3, 0, "DUP ?" },
        { GenreCible::NOTE, 63, 0, "DUP ?" },
        { GenreCible::NOTE, -1, 0, "NO TARGET" },
    };
    const auto avant = courant (p);
    for (const auto& c : cas)
    {
        p.uiTrack.store (c.piste);
        EXPECT_FALSE (e.duplique (c.genre, c.index)) << c.statut;
        EXPECT_EQ (e.texteStatut, c.statut);
        // A track duplicate that succeeds moves uiTrack to the copy, so a refused one must leave
        // the selection where it was.
        EXPECT_EQ (p.uiTrack.load(), c.piste);
    }
    EXPECT_TRUE (memesOctets (*courant (p), *avant));
    EXPECT_FALSE (e.presse.plein);
}

TEST_F (Clipboard, DuplicatingTrack2MakesTrack3ItsCopyWithItsSoundAndLeavesTheClipboardAlone)
{
    prepare (p, [] (Motif& m) {
        m.tracks[0].steps[9] = pasGarni (90);
        m.tracks[1].length = 12;
        m.tracks[1].direction = 2;
        for (int s = 0; s < 12; ++s)
            m.tracks[1].steps[s] = pasGarni (36 + s);
    });
    metMachine (p, 1, "fm_par");
    metMachine (p, 2, "sw_saw");
    // Must come before the knobs are set: adopting a machine loads its default knobs, which would
    // overwrite 0.123 and 0.777.
    p.updateTrackMachines();   // the timer takes the choices (and their default knobs)
    metValeur (p, paramId (1, 0, 2), 0.123f);
    metValeur (p, paramId (1, 2, 5), 0.777f);

    // The clipboard holds a step before the duplicate.
    ASSERT_TRUE (e.copie (GenreCible::NOTE, 9));
    // Selected after the copy, because a step is copied from the track in uiTrack, and the
    // garnished step 9 is on track 0.
    p.uiTrack.store (1);

    EXPECT_TRUE (e.duplique (GenreCible::TRACK, -1));
    EXPECT_EQ (e.texteStatut, "DUP TRACK");
    EXPECT_EQ (p.uiTrack.load(), 2);
    const auto apres = courant (p);
    EXPECT_EQ (apres->tracks[2], apres->tracks[1]);

    // The machine came with its knobs: the processor's next tick keeps them.
    p.updateTrackMachines();
    EXPECT_EQ (machineDe (p, 2), findMachine ("fm_par"));
    for (const auto& [page, k] : { std::pair { 0, 2 }, { 2, 5 } })
        EXPECT_FLOAT_EQ (parametre (p, paramId (2, page, k))->getValue(), parametre (p, paramId (1, page, k))->getValue());
    auto* machineKnob = parametre (p, paramId (2, 0, 2));
    // Equal knobs on both tracks would prove little if both stood at the machine's default. This
    // shows that the tick did not reset the copy to it.
    EXPECT_NE (machineKnob->getValue(), machineKnob->convertTo0to1 (machineParamDefault (findMachine ("fm_par"), 2)));

    EXPECT_TRUE (e.presse.plein);
    EXPECT_EQ (e.presse.genre, GenreCible::NOTE);
    EXPECT_EQ (e.presse.pas, pasGarni (90));
}

TEST_F (Clipboard, PagesAndPatternsDuplicateOntoTheNextOne)
{
    prepare (p, [] (Motif& m) {
        m.tracks[0].length = 32;
        m.tracks[0].steps[3] = pasGarni (55);
    });
    e.rafraichitMotif();

    EXPECT_TRUE (e.duplique (GenreCible::PAGE, 0));
    EXPECT_EQ (e.texteStatut, "DUP PAGE");
    // Step 3 of page 0 lands on the same place of page 1: 16 + 3 = 19.
    EXPECT_EQ (courant (p)->tracks[0].steps[19], pasGarni (55));
    EXPECT_EQ (e.pageVue, 1);

    // A pattern of the bank goes onto the next slot of the bank.
    auto banque = makeMotif();
    banque->tracks[4].steps[0] = pasGarni (44);
    p.storePattern (20, *banque);
    EXPECT_TRUE (e.duplique (GenreCible::PATTERN, 20));
    auto copie = makeMotif();
    p.getPatternCopy (*copie, 21);
    EXPECT_EQ (copie->tracks[4].steps[0], pasGarni (44));
}

TEST_F (Clipboard, WholePatternsAreCopiedPastedClearedAndPutBackInTheBank)
{
    auto source = makeMotif();
    source->swing = 61;
    source->tracks[3].steps[10] = pasGarni (72);
    p.storePattern (5, *source);

    ASSERT_TRUE (e.copie (GenreCible::PATTERN, 5));
    EXPECT_EQ (e.texteStatut, "COPY PATTERN");
    ASSERT_TRUE (e.colle (GenreCible::PATTERN, 6));
    auto lu = makeMotif();
    EXPECT_EQ (p.getPatternCopy (*lu, 6).tracks[3].steps[10], pasGarni (72));
    // A separate copy, because lu is filled again by each later getPatternCopy and could not serve
    // as the reference for the restore.
    const auto colle = makeMotif (*lu);

    // A clear keeps the swing and settings, every step goes back to default.
    ASSERT_TRUE (e.efface (GenreCible::PATTERN, 6));
    p.getPatternCopy (*lu, 6);
    EXPECT_EQ (lu->tracks[3].steps[10], Pas());
    EXPECT_EQ (lu->swing, 61);
    EXPECT_FALSE (e.efface (GenreCible::PATTERN, 6));
    EXPECT_EQ (e.texteStatut, "UNDO PATTERN");
    EXPECT_TRUE (memesOctets (p.getPatternCopy (*lu, 6), *colle));
}

TEST_F (Clipboard, ControlsNameTheirTargets)
{
    struct Cas
    {
        const char* nom;
        int banque;
        bool arp, longueur;
        GenreCible genre;
        int index;
        bool valide;
    };
    // Indices count from 0. With page 1 shown, step5 is 16 + 4 = 20; with bank 2 held it is slot 2
    // * 16 + 4 = 36. A held bank takes priority over the page shown.
    const Cas cas[] = {
        { "track3", -1, false, false, GenreCible::TRACK, -1, true },
        { "ledScale2", -1, false, false, GenreCible::PAGE, 1, true },
        { "scaleSetup", -1, false, false, GenreCible::PAGE, 1, true },
        { "step5", -1, false, false, GenreCible::NOTE, 20, true },        // page 2 shown
        { "step5", 2, false, false, GenreCible::PATTERN, 36, true },      // bank C held: C5
        { "step5", -1, true, false, GenreCible::NOTE, -1, false },        // the ARP page uses the keys
        { "step5", -1, false, true, GenreCible::PAGE, 1, true },          // the SCALE page: the page shown
        { "data1", -1, false, false, GenreCible::NOTE, -1, false },
        { "", -1, false, false, GenreCible::NOTE, -1, false },
    };
    e.motifAffiche->tracks[0].length = 32;
    e.pageVue = 1;
    for (const auto& c : cas)
    {
        // All three states are set for each case, so nothing is left over from the row before.
        e.banqueTenue = c.banque;
        e.modeLongueur = c.longueur;
        p.arpPageOn.store (c.arp ? 1 : 0);
        // An empty name stands for no control at all: the three lookups must accept a null pointer
        // and report an invalid target.
        const auto* controle = *c.nom != 0 ? trouveControle (c.nom) : nullptr;
        EXPECT_EQ (e.genreCible (controle), c.genre) << c.nom;
        EXPECT_EQ (e.indexCible (controle), c.index) << c.nom;
        EXPECT_EQ (e.cibleValide (controle), c.valide) << c.nom;
    }

    // The panel keys' default kind.
    e.banqueTenue = -1;
    e.modeLongueur = false;
    p.arpPageOn.store (0);
    EXPECT_EQ (e.genreParDefaut(), GenreCible::PATTERN);
    e.modeLongueur = true;
    EXPECT_EQ (e.genreParDefaut(), GenreCible::PAGE);
    e.pasOuvert = 3;
    // modeLongueur is still true here, so this also shows that an open step takes priority over
    // the SCALE page.
    EXPECT_EQ (e.genreParDefaut(), GenreCible::NOTE);
}
