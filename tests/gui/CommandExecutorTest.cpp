// The menu command executor as the menus drive it: item ids with their
// argument, the pattern or processor state each changes and the status it
// shows; the context menu's flashes; and the undo step each edit leaves.
#include "gui/EditorRig.h"
#include "gui/PatternPeek.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zanto;
using namespace zanto::test;
using namespace zanto::ui::plaque;

namespace
{
// Sends item ids to the editor's command executor and checks the status text together with the
// pattern, song or parameters that the command changed. The second argument is a step, a pattern
// slot or a song row depending on the id, and -1 means none. Some tables build a new rig for each
// case; others run on one editor, where the order of the rows matters because toggles and settings
// carry over. Song row ids act only while vueSong is set, except through the project page's
// callback. The last test takes ids through the whole undo cycle: baseline, command, checkpoint,
// undo, comparison.
uint64_t bit (int s) { return uint64_t (1) << s; }

/** Steps 4, 6 and 9 chosen, 4 open: the "three chosen steps" of the rows below. */
void troisPas (PlaqueEditor& e)
{
    e.pasOuvert = 4;
    // One bit for each step, with bit s for step s; 64 bits are needed to reach the last step of a
    // track.
    e.pasTenus = bit (4) | bit (6) | bit (9);
}

// Gives all tracks the same length, then has the editor read the pattern again so that its idea of
// the page count follows.
void longueurs (ZantoAudioProcessor& p, PlaqueEditor& e, int n)
{
    prepare (p, [n] (Motif& m) {
        for (auto& piste : m.tracks)
            piste.length = n;
    });
    e.rafraichitMotif();
}
} // namespace

TEST (CommandExecutor, StepRowsReachOneStepOrEveryChosenStep)
{
    struct Cas
    {
        int id, b;
        bool trois;                                    // steps 4, 6, 9 chosen
        const char* statut;
        std::function<bool (const Pas&)> vrai;         // holds on every step reached
        std::vector<int> pas;
    };
    // The item id carries the value: for the micro rows it is id - 1352, so 1340 gives -12 and
    // 1364 gives 12. The argument counts from 0 and the status from 1, so 3 reads STEP 4. Some
    // rows name just the step clicked even when they reach all three chosen steps, as STEP 7 MUTED
    // does.
    const Cas cas[] = {
        { 1352, 3, false, "STEP 4 MICRO 0", [] (const Pas& s) { return s.micro == 0; }, { 3 } },
        { 1340, 3, false, "STEP 4 MICRO -12", [] (const Pas& s) { return s.micro == -12; }, { 3 } },
        { 1364, 4, true, "STEP 5 MICRO 12", [] (const Pas& s) { return s.micro == 12; }, { 4, 6, 9 } },
        { 1100, 4, false, "STEP 5 NO RTRG", [] (const Pas& s) { return s.ratchet == 1; }, { 4 } },
        { 1104, 4, true, "3 STEPS x6", [] (const Pas& s) { return s.ratchet == 6; }, { 4, 6, 9 } },
        { 1203, 0, false, "S1 1:3", [] (const Pas& s) { return s.condition == 3; }, { 0 } },
        { 1203, 6, true, "3S 1:3", [] (const Pas& s) { return s.condition == 3; }, { 4, 6, 9 } },
        { 805, 4, false, "STEP 5 33%", [] (const Pas& s) { return s.probability == 33; }, { 4 } },
        { 801, 9, true, "3 STEPS 90%", [] (const Pas& s) { return s.probability == 90; }, { 4, 6, 9 } },
        { 102, 7, false, "STEP 8 ACCENT", [] (const Pas& s) { return s.accent; }, { 7 } },
        { 1330, 7, false, "STEP 8 MUTED", [] (const Pas& s) { return s.mute; }, { 7 } },
        { 1330, 6, true, "STEP 7 MUTED", [] (const Pas& s) { return s.mute; }, { 4, 6, 9 } },
    };
    for (const auto& c : cas)
    {
        // A new rig for each case, so that neither chosen steps nor earlier edits reach the next
        // row.
        EditorRig rig;
        auto& p = rig.processor();
        auto& e = *rig.editor;
        if (c.trois)
            troisPas (e);
        const auto avant = courant (p);

        e.executeCommande (c.id, c.b);
        EXPECT_EQ (e.texteStatut, c.statut) << c.id;
        const auto apres = courant (p);
        for (int s = 0; s < kStepsPerPiste; ++s)
        {
            // All steps of the track are visited: those listed must satisfy the predicate, and the
            // others must equal the snapshot.
            const bool atteint = std::find (c.pas.begin(), c.pas.end(), s) != c.pas.end();
            if (atteint)
                EXPECT_TRUE (c.vrai (apres->tracks[0].steps[s])) << c.id << " step " << s;
            else
                EXPECT_EQ (apres->tracks[0].steps[s], avant->tracks[0].steps[s]) << c.id << " step " << s;
        }
        EXPECT_EQ (e.motifAffiche->tracks[0], apres->tracks[0]) << c.id;   // the plate shows it at once
    }

    // Toggles read the step as it is now; a step id without a step does nothing.
    EditorRig rig;
    auto& e = *rig.editor;
    e.executeCommande (102, 7);
    e.executeCommande (102, 7);
    EXPECT_EQ (e.texteStatut, "STEP 8 NORMAL");
    e.executeCommande (1330, 7);
    e.executeCommande (1330, 7);
    EXPECT_EQ (e.texteStatut, "STEP 8 UNMUTED");
    e.texteStatut = "-";
    // This rig has no chosen or open step, so -1 leaves these ids without a target. The status set
    // to "-" beforehand would be replaced if one of them acted.
    for (int id : { 102, 800, 1100, 1200, 1330, 1352, 103 })
        e.executeCommande (id, -1);
    EXPECT_EQ (e.texteStatut, "-");
}

TEST (CommandExecutor, TrackRowsSayWhatTheyDid)
{
    struct Cas { int id; const char* statut; };
    // The rows run in this order on one editor. Repeated ids are toggles seen in both directions,
    // and a later row may override an earlier one, as 1406 does with the speed set by 1310 and
    // 1316.
    const Cas cas[] = {
        { 501, "T2 OUT2" }, { 500, "T2 MAIN" }, { 502, "ALL OUTS" }, { 503, "ALL MAIN" },
        { 520, "T2 IN PREV" }, { 523, "T2 IN T3" },
        { 330, "TRK 2 MUTE" }, { 330, "TRK 2 ON" },
        { 712, "+PLK MACH" }, { 712, "-PLK MACH" },
        { 100, "LEARN MUTE 2 ?" }, { 101, "MUTE UNLINKED" },
        { 1021, "ROTATE >" }, { 1020, "ROTATE <" },
        { 1004, "EUCLID 4/16" },
        { 1310, "T2 1/4X" }, { 1316, "T2 1/8X" }, { 1322, "T2 PING" },
        { 1406, "ALL TRACKS 1/8X" },
        { 1302, "T2 +1 ALL PATT" },
    };
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    p.uiTrack.store (1);
    for (const auto& c : cas)
    {
        e.executeCommande (c.id, -1);
        EXPECT_EQ (e.texteStatut, c.statut) << c.id;
    }

    // Left by 523, the last source row: 523 - 520 = 3, which the status calls T3.
    EXPECT_EQ (p.getTrackSource (1), 3);
    const auto m = courant (p);
    EXPECT_EQ (m->tracks[1].speed, 6);
    EXPECT_EQ (m->tracks[1].direction, 2);
    for (const auto& piste : m->tracks)
        EXPECT_EQ (piste.speed, 6);
    // Four hits spread over 16 steps fall on 0, 4, 8 and 12. The two rotations ran before the
    // Euclid row, so they cannot shift this result.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (m->tracks[1].steps[s].trig, s % 4 == 0) << s;

    // A machine item sets the track's machine.
    e.executeCommande (PlaqueEditor::kIdMenuMachine + findMachine ("fm_par"), -1);
    // Machine items are numbered from kIdMenuMachine by registry index. The status shows the
    // machine's display name, which differs from the id fm_par.
    EXPECT_EQ (e.texteStatut, "MACHINE FM-TRIO");
    auto* machine = p.parameters.getParameter (trackMachineId (1));
    EXPECT_EQ ((int) machine->convertFrom0to1 (machine->getValue()), findMachine ("fm_par"));

    // Ids without an action change nothing.
    e.texteStatut = "-";
    // The argument 3 is a usable step, so it is the id, not a lack of target, that makes these do
    // nothing.
    for (int id : { 0, -5, 99, 105, 999, 1017, 1500, 5000, 2999, 29999 })
        e.executeCommande (id, 3);
    EXPECT_EQ (e.texteStatut, "-");
}

TEST (CommandExecutor, PageItemsChooseAddOrRemovePages)
{
    struct Cas { int longueur, id, pageVue; const char* statut; int apres, vue; };
    // Ids from 300 choose a page and add those missing before it: 302 on a track of 16 steps wants
    // page index 2, so the length grows to 48. 310 removes a page of 16 steps, and the view falls
    // back when its page is gone: from 64 steps to 48, index 3 becomes 2. Choosing a page that
    // exists leaves the length alone.
    const Cas cas[] = {
        { 64, 310, 3, "-PAGE 4 3/3", 48, 2 },
        { 32, 310, 1, "-PAGE 2 1/1", 16, 0 },
        { 16, 302, 0, "+PAGES 2-3", 48, 2 },
        { 16, 301, 0, "+PAGE 2/2", 32, 1 },
        { 32, 300, 1, "PAGE 1/2", 32, 0 },
    };
    for (const auto& c : cas)
    {
        EditorRig rig;
        auto& p = rig.processor();
        auto& e = *rig.editor;
        longueurs (p, e, c.longueur);
        e.pageVue = c.pageVue;
        e.executeCommande (c.id, -1);
        EXPECT_EQ (e.texteStatut, c.statut) << c.id;
        EXPECT_EQ (courant (p)->tracks[0].length, c.apres) << c.id;
        EXPECT_EQ (e.pageVue, c.vue) << c.id;
    }
}

TEST (CommandExecutor, ClearingPatternLocksNamesThePattern)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;

    e.executeCommande (700, -1);
    EXPECT_EQ (e.texteStatut, "NO PLK");

    auto motif = makeMotif();
    // A lock is a bit in lockBits together with a value at the same slot index, so both are set
    // for slot 12.
    setSlotBit (motif->lockBits, 12, true);
    motif->lockValues[12] = 0.3f;
    p.storePattern (17, *motif);
    ASSERT_GT (p.countPatternLocks (17), 0);
    e.executeCommande (700, 17);
    // Slot 17 counts from 0: 17 / 16 gives bank B and 17 % 16 = 1 gives its second pattern, hence
    // B2.
    EXPECT_EQ (e.texteStatut, "CLR PLK B2");
    EXPECT_EQ (p.countPatternLocks (17), 0);
}

TEST (CommandExecutor, ClipboardItemsFlashTheControlWhenTheyAct)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    prepare (p, [] (Motif& m) { m.tracks[0].steps[4] = pasGarni (70); });
    const auto* pas5 = trouveControle ("step5");
    const int ligne = indexOf (pas5);

    struct Cas { int id; int index; juce::uint32 flash; const char* statut; };
    // One sequence on one clipboard: the first paste must precede the copy to find nothing, and
    // the last clear restores because it repeats the one before it. The index changes from 4 to 8
    // while the control stays step5, since the flash belongs to the control passed in.
    const Cas cas[] = {
        { 2, 4, 0, "PASTE NOTE ?" },                 // nothing copied: no flash
        { 1, 4, 0xfffd4633u, "COPY NOTE" },
        { 2, 8, 0xff4fd46au, "PASTE NOTE" },
        { 3, 8, 0xff4fd46au, "DUP NOTE" },
        { 4, 8, 0xffffffffu, "CLEAR NOTE LK" },
        { 4, 8, 0, "UNDO NOTE" },                    // put back: no flash
    };
    for (const auto& c : cas)
    {
        // Reset before each case, or a flash left by the previous command would hide that this one
        // set none.
        e.ligneFlash = -1;
        e.couleurFlash = 0;
        e.resultatMenuContexte (c.id, c.index, pas5);
        EXPECT_EQ (e.texteStatut, c.statut) << c.id;
        EXPECT_EQ (e.ligneFlash, c.flash != 0 ? ligne : -1) << c.id;
        EXPECT_EQ (e.couleurFlash, c.flash) << c.id;
    }
    // Step 4 was pasted onto 8, and 8 duplicated onto 9. The clear and its undo touched step 8
    // alone, so 9 still holds the full copy.
    EXPECT_EQ (courant (p)->tracks[0].steps[9], pasGarni (70));

    // Clear locks (320) acts on the control of the menu.
    e.controleMenu = pas5;
    // Index -1 names no step; the target comes from controleMenu, which must be set first. Step 4
    // still has its two locks, as the table above cleared those of step 8.
    e.resultatMenuContexte (320, -1, pas5);
    EXPECT_EQ (e.texteStatut, "CLR LK S5");
    EXPECT_EQ (courant (p)->tracks[0].steps[4].lockCount, 0);
}

//==============================================================================
TEST (CommandExecutor, SongRowsAreInsertedDeletedAndDuplicatedWithTheirTargets)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    auto& song = p.song;
    // Builds a row with the two fields that matter here: a pattern of 0 or more plays, -1 makes a
    // control row and -2 an END row. The target is the row index a control row points at.
    const auto ligne = [] (int motif, int cible = 0) {
        LigneSong l;
        l.pattern = (int16_t) motif;
        l.target = (uint8_t) cible;
        return l;
    };

    // Without the song view the row ids do nothing.
    e.executeCommande (601, 0);
    EXPECT_EQ (song.songLength, 1);

    e.vueSong = true;
    e.executeCommande (603, 0);
    EXPECT_EQ (e.texteStatut, "LAST ROW");
    // A song keeps at least one row, so deleting the last one left is refused and the length stays
    // 1.
    EXPECT_EQ (song.songLength, 1);

    // Rows 0 pattern, 1 a control row pointing at itself, 2 a jump to row 3, 3 pattern.
    song.rows[0] = ligne (4);
    song.rows[1] = ligne (-1, 1);
    song.rows[2] = ligne (-1, 3);
    song.rows[3] = ligne (7);
    song.songLength = 4;

    e.executeCommande (602, 1);
    EXPECT_EQ (e.texteStatut, "DUP ROW");
    ASSERT_EQ (song.songLength, 5);
    // The copy goes in at row 2. Row 1 lies above it and keeps its target, while a target at or
    // below the insertion point moves with its row: the jump goes from row 2 to row 3 and its
    // target from 3 to 4.
    EXPECT_EQ (song.rows[1].target, 1);
    EXPECT_EQ (song.rows[2].pattern, -1);
    EXPECT_EQ (song.rows[2].target, 2);   // the copy points at itself
    EXPECT_EQ (song.rows[3].target, 4);   // the jump follows its row
    EXPECT_EQ (song.rows[4].pattern, 7);
    EXPECT_EQ (e.ligneVue, 2);

    // Insert after the last row: a new END row there, the cursor on it.
    e.executeCommande (601, 4);
    EXPECT_EQ (e.texteStatut, "ROW +");
    EXPECT_EQ (song.songLength, 6);
    EXPECT_EQ (song.rows[5].pattern, -2);
    EXPECT_EQ (song.rows[4].pattern, 7);
    EXPECT_EQ (e.ligneVue, 5);

    // Insert before row 0: every target moves down with its row.
    e.executeCommande (600, 0);
    EXPECT_EQ (song.rows[0].pattern, -2);
    EXPECT_EQ (song.rows[1].pattern, 4);
    // The row pointing at itself moved from 1 to 2 and its target did too. The jump went from row
    // 3 to row 4 and its target from 4 to 5.
    EXPECT_EQ (song.rows[2].target, 2);
    EXPECT_EQ (song.rows[4].target, 5);
    EXPECT_EQ (e.ligneVue, 0);

    // Deleting row 0 brings them back.
    e.executeCommande (603, 0);
    EXPECT_EQ (e.texteStatut, "DEL ROW");
    EXPECT_EQ (song.songLength, 6);
    EXPECT_EQ (song.rows[1].target, 1);
    EXPECT_EQ (song.rows[3].target, 4);
    // The rows closed up by one, and the place freed just past the new end is reset to an END row.
    EXPECT_EQ (song.rows[6].pattern, -2);

    // A target past the end after a delete is held to the last row.
    song.rows[0] = ligne (-1, 5);
    e.executeCommande (603, 5);
    EXPECT_EQ (song.songLength, 5);
    // With row 5 gone the last row is 4, so the target 5 is lowered to 4 and no longer points past
    // the end.
    EXPECT_EQ (song.rows[0].target, 4);

    // A row index past the end means the last row.
    e.executeCommande (604, 12);
    // The song has five rows, so 12 is held to row 4. This status shows the row index as it is,
    // counted from 0.
    EXPECT_EQ (e.texteStatut, "PLAY 4");
}

TEST (CommandExecutor, DeletingRowZeroOfTwoLeavesTheOtherRowAndAnEndRow)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    auto& song = p.song;
    e.vueSong = true;
    song.rows[0].pattern = 3;
    song.rows[1].pattern = 9;
    song.rows[1].repeats = 4;
    song.songLength = 2;

    e.executeCommande (603, 0);
    EXPECT_EQ (song.songLength, 1);
    EXPECT_EQ (song.rows[0].pattern, 9);
    // The remaining row moves up with all its fields, not just its pattern. The place it leaves
    // goes back to defaults, END with one repeat.
    EXPECT_EQ (song.rows[0].repeats, 4);
    EXPECT_EQ (song.rows[1].pattern, -2);
    EXPECT_EQ (song.rows[1].repeats, 1);
}

TEST (CommandExecutor, AFullSongTakesNoRowAndPlayStartsFromTheRowChosen)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    auto& song = p.song;
    e.vueSong = true;
    for (int i = 0; i < kSongRows; ++i)
        song.rows[(size_t) i].pattern = (int16_t) (i % 128);
    song.songLength = kSongRows;

    for (int id : { 600, 601, 602 })
    {
        e.executeCommande (id, 10);
        EXPECT_EQ (e.texteStatut, "SONG FULL") << id;
        EXPECT_EQ (song.songLength, kSongRows);
    }

    // The cursor is put in the middle of a finished song, so the checks below show that playing
    // from a row resets the repeats and the ended flag as well as the row.
    song.cursor.row = 3;
    song.cursor.repeatsLeft = 2;
    song.cursor.ended = true;
    e.executeCommande (604, 12);
    EXPECT_EQ (e.texteStatut, "PLAY 12");
    EXPECT_EQ (song.cursor.row, 12);
    EXPECT_EQ (song.cursor.repeatsLeft, -1);
    EXPECT_FALSE (song.cursor.ended);
    EXPECT_EQ (e.ligneVue, 12);
}

TEST (CommandExecutor, TheSelectedSongRowStaysInTheSevenRowsShown)
{
    struct Cas { int longueur, ligne, premiere, delta, ligneApres, premiereApres; };
    // With seven rows shown, selecting row 10 below the window makes the first one 10 - 6 = 4; a
    // row above the window becomes the first itself. The row is held within the song, so 5 + 100
    // gives 19, and the first row is at most the length minus 7, or 0 for a shorter song.
    const Cas cas[] = {
        { 20, 0, 0, 10, 10, 4 },
        { 20, 10, 4, -10, 0, 0 },
        { 20, 5, 0, 100, 19, 13 },
        { 20, 3, 10, 0, 3, 3 },
        { 10, 9, 8, 0, 9, 3 },     // no empty rows below the end
        { 4, 2, 2, 0, 2, 0 },
        { 1, 0, 0, -3, 0, 0 },
    };
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    for (const auto& c : cas)
    {
        // Length, row and window are set anew each time, so one rig serves all cases. A delta of 0
        // moves nothing and just fits the window to the row.
        p.song.songLength = c.longueur;
        e.ligneVue = c.ligne;
        e.premiereLigneVue = c.premiere;
        e.deplaceLigneVue (c.delta);
        EXPECT_EQ (e.ligneVue, c.ligneApres) << c.longueur << " " << c.ligne << " " << c.delta;
        EXPECT_EQ (e.premiereLigneVue, c.premiereApres) << c.longueur << " " << c.ligne << " " << c.delta;
    }
}

TEST (CommandExecutor, TheSongPagesRowCommandsRunAsIfTheSongViewWereShown)
{
    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    p.song.rows[0].pattern = 5;
    ASSERT_FALSE (e.vueSong);

    e.projet.surCommandeSong (0, 0);   // insert below
    EXPECT_EQ (p.song.songLength, 2);
    EXPECT_EQ (p.song.rows[1].pattern, -2);
    e.projet.surCommandeSong (2, 0);   // duplicate
    // The copy of row 0 takes row 1 and pushes down the END row inserted above.
    EXPECT_EQ (p.song.rows[1].pattern, 5);
    e.projet.surCommandeSong (4, 1);   // play from
    EXPECT_EQ (e.texteStatut, "PLAY 1");
    // The callback ran the row commands without the song view, and the view must still be off
    // afterwards.
    EXPECT_FALSE (e.vueSong);

    // The cursor operations insert and delete at the selected row.
    e.vueSong = true;
    e.ligneVue = 0;
    // True inserts before the selected row and leaves the selection on the new one, so the call
    // with false further down removes that same row.
    e.ligneAuCurseur (true);
    EXPECT_EQ (p.song.rows[0].pattern, -2);
    EXPECT_EQ (p.song.rows[1].pattern, 5);
    e.ligneAuCurseur (false);
    EXPECT_EQ (p.song.rows[0].pattern, 5);
}

//==============================================================================
namespace
{
/** What undo must give back exactly: the current pattern's bytes, the song
    rows and every parameter. */
struct Etat
{
    // Copies the rows and the length by value, so the object stays a snapshot while the processor
    // goes on changing.
    explicit Etat (ZantoAudioProcessor& p) : motif (makeMotif()), song (p.song.rows), longueur (p.song.songLength)
    {
        p.getPatternCopy (*motif, p.currentPattern.load());
        for (auto* parametre : p.getParameters())
            valeurs.push_back (parametre->getValue());
    }

    bool memeQue (const Etat& autre) const { return memeMotifEtSong (autre) && valeurs == autre.valeurs; }

    // Leaves the parameters out. It serves the rows that undo does not hold, for which only the
    // pattern and the song are required to be unchanged.
    bool memeMotifEtSong (const Etat& autre) const
    {
        // Raw bytes are compared, and all rows of the array, those past the song's end included.
        // An undo that left a stale row there would fail.
        return std::memcmp (motif.get(), autre.motif.get(), sizeof (Motif)) == 0
            && std::memcmp (song.data(), autre.song.data(), sizeof (SongRowArray)) == 0 && longueur == autre.longueur;
    }

    std::unique_ptr<Motif> motif;
    SongRowArray song;
    int longueur;
    std::vector<float> valeurs;
};
} // namespace

TEST (CommandExecutor, EveryRowThatEditsLeavesOneUndoStepThatPutsEverythingBack)
{
    struct Cas
    {
        int id, b;
        bool edite;                           // the row changes something undo holds
        std::function<void (PlaqueEditor&)> avant;
    };
    const auto rien = [] (PlaqueEditor&) {};
    const auto trois = [] (PlaqueEditor& e) { troisPas (e); };
    const auto chanson = [] (PlaqueEditor& e) { e.vueSong = true; };
    // Some rows need something to act on first: 310 a second page, 603 a second song row, 700 a
    // lock. Their setup creates it before the baseline, so it does not count as part of the edit.
    const Cas cas[] = {
        { 1, 4, false, rien },                // copy
        { 2, 4, false, rien },                // paste the step onto itself
        { 3, 4, true, rien },                 // duplicate a step
        { 4, 5, true, rien },                 // clear a step's locks
        { 7, 0, true, rien },                 // duplicate a page
        { 8, 0, true, rien },                 // clear a page
        { 11, -1, true, rien },               // duplicate the track
        { 12, -1, true, rien },               // clear the track
        { 16, -1, true, rien },               // clear the pattern
        { 100, -1, false, rien },
        { 102, 4, true, rien },
        { 103, 4, true, rien },
        { 104, 4, true, trois },
        { 200 + 7, -1, true, rien },
        { 300, -1, false, rien },
        { 301, -1, true, rien },
        { 310, -1, true, [] (PlaqueEditor& e) { e.executeCommande (303, -1); } },
        { 320, -1, false, rien },             // no control: nothing to clear
        { 330, -1, true, rien },
        { 502, -1, false, rien },
        { 523, -1, false, rien },
        { 601, 0, true, chanson },
        { 602, 0, true, chanson },
        { 603, 0, true, [] (PlaqueEditor& e) { e.vueSong = true; e.executeCommande (601, 0); } },
        { 604, 0, false, chanson },
        { 700, -1, true, [] (PlaqueEditor& e) { e.executeVerrouMotif (710, e.emplacementDuControle ("data1")); } },
        { 712, -1, true, rien },
        { 803, 4, true, trois },
        { 1008, -1, true, rien },
        { 1021, -1, true, rien },
        { 1103, 4, true, rien },
        { 1210, 4, true, trois },
        { 1301, -1, true, rien },
        { 1312, -1, false, rien },            // the track's speed is already 1X
        { 1313, -1, true, rien },
        { 1321, -1, true, rien },
        { 1330, 4, true, rien },
        { 1360, 4, true, trois },
        { 1403, -1, true, rien },
    };

    EditorRig rig;
    auto& p = rig.processor();
    auto& e = *rig.editor;
    // checkpointUndo takes the time as an argument, so the test can pass a moment in the future
    // instead of sleeping through the pause that closes an edit.
    const auto maintenant = [] { return juce::Time::getMillisecondCounterHiRes(); };

    for (const auto& c : cas)
    {
        // A pattern with something in it, the panel as a user leaves it.
        e.retourPas();
        e.vueSong = false;
        p.uiTrack.store (0);
        // Garnished steps give the clears locks to remove, and trigs on every third step give a
        // pattern that a rotation or a Euclid row visibly changes.
        prepare (p, [] (Motif& m) {
            for (int s = 0; s < 16; ++s)
            {
                m.tracks[0].steps[s] = pasGarni (48 + s);
                m.tracks[0].steps[s].trig = s % 3 == 0;
            }
        });
        e.rafraichitMotif();
        // Must run before the checkpoint below, or the setup would be counted with the command as
        // one edit.
        c.avant (e);

        // Whatever was done so far settles into the baseline: no edit is recent.
        rig.rig.processBlock();
        p.checkpointUndo (maintenant() + 10000.0);
        const auto pas = p.undoHistory.undoStack.size();
        // Taken once the baseline is settled, as this is the state that a single undo has to
        // reach.
        const Etat avant (p);

        e.executeCommande (c.id, c.b);
        rig.rig.processBlock();
        p.checkpointUndo (maintenant() + 400.0);   // after the pause the edit is one step

        if (! c.edite)
        {
            EXPECT_EQ (p.undoHistory.undoStack.size(), pas) << c.id;
            // Parameters are not compared here, as such a row may change a setting outside the
            // undo history.
            EXPECT_TRUE (Etat (p).memeMotifEtSong (avant)) << c.id;
            continue;
        }

        // Exactly one more step: none would make the undo below revert something older, and two
        // would make it go back only half way.
        ASSERT_EQ (p.undoHistory.undoStack.size(), pas + 1) << c.id;
        // Without this a command that did nothing would pass, since the state after the undo would
        // match anyway.
        EXPECT_FALSE (Etat (p).memeQue (avant)) << c.id;
        p.undo();
        rig.rig.processBlock();
        // The full comparison, parameters included, because a row such as duplicating a track
        // changes the sound along with the steps.
        EXPECT_TRUE (Etat (p).memeQue (avant)) << c.id;
    }
}
