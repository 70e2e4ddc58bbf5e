/*
 * Checks the song view of the editor: what each cell of a row accepts, how rows are written and
 * drawn on the LCD, and how mouse, wheel, knob and menu change them. VueSong puts rows straight
 * into the processor's song and opens the view on them; the tests then act through the editor or
 * its mouse driver and read the song back. The last tests play the song through processBlock and
 * work out from the logged notes which pattern sounded in each 16-step segment, so an edit made
 * during playback is checked by what is heard.
 */
#include "EditorRig.h"
#include "LcdProbe.h"
#include "MouseDriver.h"
#include "processor/PatternRig.h"

#include "processor/ZantoAudioProcessor.h"

#include <gtest/gtest.h>

namespace zanto::test
{
namespace
{
using Editeur = ui::plaque::PlaqueEditor;

// One song row. A pattern of 0 or more is played, -2 is END, and -1 is a control row whose kind
// depends on where its target lies. The arguments are narrowed to the row's small integer types,
// so they must fit; the remaining fields keep their defaults.
LigneSong ligne (int pattern, int repeats = 1, int target = 0)
{
    LigneSong l;
    l.pattern = (int16_t) pattern;
    l.repeats = (uint8_t) repeats;
    l.target = (uint8_t) target;
    return l;
}

// Writes the rows directly, past the editor's own cell writing, and does not raise songChanged.
// Rows beyond the new length keep whatever they held.
void metSong (ZantoAudioProcessor& p, std::initializer_list<LigneSong> lignes)
{
    int i = 0;
    for (const auto& l : lignes)
        p.song.rows[(size_t) i++] = l;
    p.song.songLength = i;
}

/** The song view on, in song mode, with the given rows. */
struct VueSong
{
    // The rig members are complete before this body runs, so it can already go through p() and
    // e().
    explicit VueSong (std::initializer_list<LigneSong> lignes)
    {
        metSong (p(), lignes);
        p().setLiveMode (true);
        e().vueSong = true;
    }

    ZantoAudioProcessor& p() { return r.processor(); }
    Editeur& e() { return *r.editor; }

    /** An LCD point of the row list: row i of the window, character k. */
    juce::Point<float> cellule (int i, int caractere) { return souris.pixelEcran (6.0f + 4.0f * (float) caractere + 1.0f, 12.0f + 7.0f * (float) i + 3.0f); }

    // Declared before souris, which is built on this rig's editor.
    EditorRig r;
    Souris souris { *r.editor };
};

constexpr int kSegment = 16 * kSamplesPerStep;   // a 16-step pattern at 120 BPM

/** Patterns 0..3 play note 60 + 12 * pattern on every step of track 0. */
void notesParMotif (ZantoAudioProcessor& p)
{
    // The four patterns get notes 60, 72, 84 and 96, an octave apart, so that a single logged note
    // is enough to tell which pattern played.
    for (int i = 0; i < 4; ++i)
        for (int s = 0; s < 16; ++s)
        {
            auto& pas = p.patternBank[i].tracks[0].steps[s];
            pas.trig = true;
            pas.note = (uint8_t) (60 + 12 * i);
        }
    p.sequencer.publish (makeMotif (p.patternBank[0]), false, false);
}

/** The song of the view plays patterns as notesParMotif sets them, from
    the sample it returns. */
int64_t joueNotesParMotif (VueSong& v)
{
    auto& p = v.p();
    notesParMotif (p);
    v.r.rig.processBlock();
    p.timerCallback();
    p.setPlaying (true);
    // The block rendered above has already moved the sample count, so segments are measured from
    // this value and not from zero.
    return v.r.rig.samplesRendered;
}

/** The pattern each segment of the log played (-1 silent); a segment that mixes patterns fails. */
std::vector<int> motifsParSegment (const std::vector<LoggedStep>& journal, int64_t debut, int segments)
{
    // A segment in which no note of track 0 is logged stays at -1, so silence can be told from
    // pattern 0.
    std::vector<int> motifs ((size_t) segments, -1);
    for (const auto& n : journal)
    {
        if (n.track != 0 || n.at < debut)
            continue;
        // Whole division gives the segment: a note one and a half segments after the start falls
        // in segment 1. Notes beyond the last segment asked for are dropped below, which lets the
        // tests render further than they check.
        const auto s = (size_t) ((n.at - debut) / kSegment);
        if (s >= motifs.size())
            continue;
        // The reverse of notesParMotif: note 84 gives (84 - 60) / 12 = 2.
        const int m = (n.note - 60) / 12;
        // Checked before the value is overwritten, so a pattern change inside a segment is
        // reported and not hidden by its last note.
        EXPECT_TRUE (motifs[s] == -1 || motifs[s] == m) << "segment " << s << " mixes patterns";
        motifs[s] = m;
    }
    return motifs;
}
} // namespace

//==============================================================================
TEST (SongView, CellRangesFollowTheRowKind)
{
    // One row of each kind. For a control row the target decides: above it in the song is a LOOP
    // (row 1 to 0), below it a JUMP (row 2 to 4), and the row itself a HALT (row 3 to 3).
    VueSong v ({ ligne (-2), ligne (-1, 3, 0), ligne (-1, 1, 4), ligne (-1, 1, 3), ligne (5, 2) });
    auto& row4 = v.p().song.rows[4];
    row4.transpose = -3;
    row4.start = 1;
    row4.length = 8;

    struct Cas { const char* nom; int ligne, colonne; bool extra; int min, max, valeur; };
    // Column 0 holds the pattern plus 2, so END reads 0, a control row 1 and pattern 5 reads 7, up
    // to 129 for pattern 127. The other columns change meaning with the kind: column 1 is the
    // target of a control row but the repeats of a pattern row. A range of 0 to 0 marks a cell
    // with nothing to set.
    const Cas cas[] = {
        { "END pattern", 0, 0, false, 0, 129, 0 },
        { "END repeats", 0, 1, false, 0, 0, 0 },
        { "END tempo", 0, 5, true, 0, 0, 0 },
        { "LOOP target", 1, 1, false, 0, 4, 0 },
        { "LOOP repeats", 1, 2, false, 0, 99, 3 },
        { "LOOP start", 1, 3, false, 0, 0, 0 },
        { "JUMP target", 2, 1, false, 0, 4, 4 },
        { "JUMP repeats", 2, 2, false, 0, 0, 0 },
        { "HALT repeats", 3, 2, false, 0, 0, 0 },
        { "HALT pattern", 3, 0, false, 0, 129, 1 },
        { "pattern", 4, 0, false, 0, 129, 7 },
        { "pattern repeats", 4, 1, false, 1, 99, 2 },
        { "pattern transposition", 4, 2, false, -36, 36, -3 },
        { "pattern start", 4, 3, false, 0, 63, 1 },
        { "pattern length", 4, 4, false, 0, 64, 8 },
        { "pattern tempo outside SONG EXTRA", 4, 5, false, 0, 0, 0 },
        { "pattern tempo in SONG EXTRA, none reads 29", 4, 5, true, 29, 300, 29 },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.nom);
        // The flag matters to the tempo column alone among these cases: it is closed in the
        // ordinary view and runs from 29 to 300 in SONG EXTRA, with 29 standing for no tempo.
        v.e().songExtra = c.extra;
        const auto plage = v.e().plageCelluleSong (c.ligne, c.colonne);
        EXPECT_EQ (plage.min, c.min);
        EXPECT_EQ (plage.max, c.max);
        // A cell without a range has no meaningful value, so the value is compared only where
        // there is one.
        if (plage.aPlage())
        {
            EXPECT_EQ (plage.valeur, c.valeur);
        }
    }

    // A one-row song's control row has no target to choose.
    metSong (v.p(), { ligne (-1, 1, 0) });
    // The target could only be 0, the row itself, so the cell counts as having no range.
    EXPECT_FALSE (v.e().plageCelluleSong (0, 1).aPlage());
}

// Every cell edit goes through metCelluleSong, which clamps the value, writes the row and raises
// songChanged so that the processor learns of it. A call that changes nothing must leave the flag
// down.
TEST (SongView, CellsWriteTheRowAndTellTheProcessor)
{
    VueSong v ({ ligne (0), ligne (1), ligne (2), ligne (-2) });
    auto& e = v.e();
    auto& song = v.p().song;
    v.p().songChanged.store (false);

    // Column 0 turned down: a control row (a LOOP by its target 0), then END.
    e.metCelluleSong (2, 0, 1);
    // Value 1 is stored as pattern -1. The target is still 0, above row 2, which makes the row a
    // LOOP.
    EXPECT_EQ (song.rows[2].rowKind (2), LigneSong::kLoop);
    // exchange reads the flag and lowers it in one step, ready for the next edit.
    EXPECT_TRUE (v.p().songChanged.exchange (false));
    e.metCelluleSong (2, 0, 0);
    EXPECT_EQ (song.rows[2].rowKind (2), LigneSong::kEnd);

    // Clamped into the range; the present value and rows past the song change nothing.
    e.metCelluleSong (1, 2, 90);
    // 90 is beyond the transposition's limit and is written as 36; writing 36 again below is
    // therefore no change.
    EXPECT_EQ (song.rows[1].transpose, 36);
    v.p().songChanged.store (false);
    e.metCelluleSong (1, 2, 36);
    e.metCelluleSong (5, 0, 40);
    EXPECT_FALSE (v.p().songChanged.load());
    // Row 5 lies past the four rows of this song, so the call leaves its default pattern of -2
    // alone.
    EXPECT_EQ (song.rows[5].pattern, -2);

    // The tempo: below 30 is none.
    e.songExtra = true;
    e.metCelluleSong (1, 5, 120);
    EXPECT_EQ (song.rows[1].tempo, 120);
    e.metCelluleSong (1, 5, 29);
    EXPECT_EQ (song.rows[1].tempo, 0);

    // The selected cell normalised, and set from 0..1.
    e.songExtra = false;
    e.ligneVue = 0;
    e.colonneVue = 1;
    song.rows[0].repeats = 50;
    // Repeats run from 1 to 99, so 50 lies at (50 - 1) / (99 - 1) of the range; 1.0 then gives the
    // top, 99.
    EXPECT_FLOAT_EQ (e.valeurCelluleSong(), 49.0f / 98.0f);
    e.metCelluleSongNormalisee (1.0f);
    EXPECT_EQ (song.rows[0].repeats, 99);
    e.colonneVue = 5;
    // Outside SONG EXTRA the tempo column has no range, and the normalised value reads 0 with no
    // division by an empty range.
    EXPECT_EQ (e.valeurCelluleSong(), 0.0f);

    // Row mutes: the selected row only.
    e.ligneVue = 1;
    e.basculeMuetLigne (2);
    // One bit for each track, counted from 0: track index 2 is bit 0x04, shown to the user as 3.
    EXPECT_EQ (song.rows[1].mutes, 0x04);
    EXPECT_EQ (song.rows[0].mutes, 0);
    EXPECT_EQ (e.texteStatut, "ROW MUTE 3 ON");
    e.basculeMuetLigne (2);
    EXPECT_EQ (e.texteStatut, "ROW MUTE 3 OFF");
    e.basculeMuetLigne (6);
    // Index 6 is past the sixth and last track, so no bit may be set.
    EXPECT_EQ (song.rows[1].mutes, 0);
}

// A row's text has fixed columns, which the mouse mapping and the underline rely on. The cases
// cover each kind of row and the fields that read differently when empty.
TEST (SongView, RowTexts)
{
    VueSong v ({ ligne (-2) });
    auto& song = v.p().song;
    // Long enough for rows 5, 7 and 11, which the loop below fills in directly, to lie within the
    // song.
    song.songLength = 12;

    auto motif = ligne (17, 3);
    motif.transpose = -5;
    motif.start = 4;
    motif.length = 0;
    auto complet = ligne (127, 99);
    complet.transpose = 12;
    complet.length = 64;
    complet.mutes = 0x20;
    complet.tempo = 140;

    struct Cas { int ligne; LigneSong contenu; const char* texte; };
    // Patterns are shown as a bank letter and a number from 01 to 16: 17 is 16 + 1, so B02, and
    // 127 is H16. A LOOP with 0 repeats reads INF and a length of 0 reads --. The last two
    // characters are MB when mutes and a tempo are both set, and -- when neither is.
    const Cas cas[] = {
        { 0, ligne (-2), "00 END" },
        { 5, ligne (-1, 0, 2), "05 LOOP>02 INF" },
        { 5, ligne (-1, 4, 1), "05 LOOP>01 x04" },
        { 5, ligne (-1, 1, 9), "05 JUMP>09" },
        { 5, ligne (-1, 1, 5), "05 HALT" },
        { 7, motif, "07 B02 x03 -05 04 -- --" },
        { 11, complet, "11 H16 x99 +12 00 64 MB" },
    };
    for (const auto& c : cas)
    {
        song.rows[(size_t) c.ligne] = c.contenu;
        EXPECT_EQ (v.e().texteLigneSong (c.ligne), c.texte);
    }
}

// Every field owns the blank after it, so there are no dead gaps to click between columns: the
// pattern takes characters 3 to 6 and the repeats 7 to 10. The table tests both edges of the
// fields.
TEST (SongView, CharactersOfARowMapToColumns)
{
    VueSong v ({ ligne (0), ligne (1) });
    const std::pair<int, int> cas[] = { { 0, -1 }, { 2, -1 }, { 3, 0 }, { 6, 0 }, { 7, 1 }, { 10, 1 }, { 11, 2 },
                                        { 14, 2 }, { 15, 3 }, { 17, 3 }, { 18, 4 }, { 20, 4 }, { 21, 5 }, { 25, 5 } };
    for (const auto& [caractere, colonne] : cas)
    {
        // -9 is neither a valid cell nor the -1 that means none, so an output the call forgot to
        // set would show.
        int l = -9, c = -9;
        // The call succeeds even over the row number, characters 0 to 2: the row is found and only
        // the column is -1.
        ASSERT_TRUE (v.e().celluleSongSous (v.e().versPlaque (v.cellule (1, caractere)), l, c));
        EXPECT_EQ (l, 1);
        EXPECT_EQ (c, colonne) << "character " << caractere;
    }
    int l = -9, c = -9;
    v.e().celluleSongSous (v.e().versPlaque (v.cellule (3, 8)), l, c);
    EXPECT_EQ (l, -1) << "below the song's end";
}

// The view scrolls only as far as needed to keep the selection among its seven rows.
TEST (SongView, TheWindowShowsSevenRowsAroundTheSelection)
{
    VueSong v ({ ligne (0), ligne (1), ligne (2), ligne (3), ligne (4), ligne (5), ligne (6), ligne (7), ligne (8), ligne (9) });
    auto& e = v.e();
    e.deplaceLigneVue (9);
    // Row 9 has to be the last of seven visible rows, so the first is 9 - 6 = 3.
    EXPECT_EQ (e.premiereLigneVue, 3);

    const auto& ecran = construitEcran (e);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (texteEn (ecran, 6.0f, 13.0f + 7.0f * (float) i).texte, e.texteLigneSong (3 + i).toUpperCase());
    // The selection mark stands beside the seventh line: 13 + 7 * 6 = 55.
    EXPECT_EQ (texteEn (ecran, 1.0f, 55.0f).texte, ">");
    EXPECT_TRUE (afficheTexte (ecran, "SONG 09/10  PLAY 00"));

    // Going up from row 9 to row 3 stays inside the window, so it must not move; the next step to
    // row 2 leaves it by one row and pulls it along.
    for (int row = 8; row >= 3; --row)
    {
        e.appuieControle ("up");
        EXPECT_EQ (e.ligneVue, row);
        EXPECT_EQ (e.premiereLigneVue, 3);
    }
    e.appuieControle ("up");
    EXPECT_EQ (e.ligneVue, 2);
    EXPECT_EQ (e.premiereLigneVue, 2);
}

// Counts lit pixels on the built screen for the two marks a row can carry: the inverted band of
// the playing row and the underline of the selected cell.
TEST (SongView, ThePlayingRowIsDrawnInvertedAndTheSelectedCellUnderlined)
{
    VueSong v ({ ligne (0), ligne (1), ligne (2), ligne (-2) });
    auto& e = v.e();
    v.p().song.cursor.row = 2;
    e.ligneVue = 0;
    e.colonneVue = 2;

    const auto& ecran = construitEcran (e);
    // Row 2 starts at y = 12 + 7 * 2 = 26. Its band has 122 * 7 = 854 pixels, and the text cut out
    // of it must still leave more than 600 lit.
    EXPECT_GT (pixelsAllumes (ecran, 4, 26, 122, 7, 2), 600) << "row 2's band is ink";
    EXPECT_EQ (texteEn (ecran, 6.0f, 27.0f).teinte, 0) << "its text in the background tint";
    EXPECT_EQ (texteEn (ecran, 6.0f, 20.0f).teinte, 2);
    // The transposition starts at character 11 and has three characters of 4 pixels, less the last
    // gap: 11 pixels. The repeats at character 7 must have no line at all.
    EXPECT_EQ (pixelsAllumes (ecran, 6 + 4 * 11, 19, 11, 1, 2), 11) << "the transposition of row 0 underlined";
    EXPECT_EQ (pixelsAllumes (ecran, 6 + 4 * 7, 19, 11, 1, 2), 0);

    v.p().setLiveMode (false);
    // Set again after the mode change so that the same view is drawn and only the song mode
    // differs.
    e.vueSong = true;
    EXPECT_LT (pixelsAllumes (construitEcran (e), 4, 26, 122, 7, 2), 300) << "out of song mode nothing plays";
}

// A press selects the cell and a drag changes it by the distance from the press; clicks on the
// flags and on the title line switch between the plain view and SONG EXTRA.
TEST (SongView, MousePressDragAndSongExtra)
{
    VueSong v ({ ligne (0), ligne (1), ligne (-2) });
    auto& e = v.e();
    auto& song = v.p().song;

    // Row 1's repeats, dragged up 7 pixels: 3 a step, 12 with Alt.
    const auto repetitions = v.cellule (1, 8);
    v.souris.appuie (repetitions);
    EXPECT_EQ (e.ligneVue, 1);
    EXPECT_EQ (e.colonneVue, 1);
    v.souris.glisse (repetitions.translated (0.0f, -7.0f));
    // 7 pixels at 3 a step are two whole steps: 1 repeat becomes 3.
    EXPECT_EQ (song.rows[1].repeats, 3);
    v.souris.glisse (repetitions.translated (0.0f, -7.0f), juce::ModifierKeys::altModifier);
    // At 12 pixels a step the same distance is less than one step, and the value returns to 1:
    // each move is counted from the value at the press, not from the last one written.
    EXPECT_EQ (song.rows[1].repeats, 1);
    v.souris.relache (repetitions);
    EXPECT_FALSE (e.glisseCellule);

    // The flags of a pattern row open SONG EXTRA.
    v.souris.clic (v.cellule (0, 22));
    EXPECT_TRUE (e.songExtra);
    EXPECT_EQ (e.ligneVue, 0);
    EXPECT_EQ (e.texteStatut, "SONG EXTRA");

    // Track 3's digit mutes it; the tempo dragged below 30 is none.
    v.souris.clic (v.souris.pixelEcran (6.0f + 4.0f * 7.0f + 1.0f, 22.0f));
    // In "MUTE 123456" the digit 3 is character 7, which is where the click above lands. It sets
    // bit 0x04 and the digit is drawn as a dash.
    EXPECT_EQ (song.rows[0].mutes, 0x04);
    EXPECT_TRUE (afficheTexte (construitEcran (e), "MUTE 12-456"));

    const auto bpm = v.souris.pixelEcran (30.0f, 32.0f);
    v.souris.appuie (bpm);
    v.souris.glisse (bpm.translated (0.0f, -30.0f));
    // An unset tempo starts from 29, so 30 pixels up, ten steps, give 39. The same distance down
    // from the press stays at the 29 limit, which is stored as 0.
    EXPECT_EQ (song.rows[0].tempo, 39);
    v.souris.glisse (bpm.translated (0.0f, 30.0f));
    EXPECT_EQ (song.rows[0].tempo, 0);
    v.souris.relache (bpm);
    EXPECT_TRUE (afficheTexte (construitEcran (e), "BPM  -"));

    v.souris.clic (v.souris.pixelEcran (60.0f, 4.0f));
    EXPECT_FALSE (e.songExtra);
    EXPECT_EQ (e.texteStatut, "EDIT SONG");
}

// The wheel adds up fractions of a step, and what is left over belongs to one cell and one
// direction. It is dropped when the cell or the direction changes.
TEST (SongView, WheelOverAnotherCellSelectsItFirst)
{
    VueSong v ({ ligne (0), ligne (1), ligne (2), ligne (3), ligne (4), ligne (-2) });
    auto& e = v.e();
    auto& song = v.p().song;
    e.ligneVue = 1;
    e.colonneVue = 0;
    // Left over on purpose from another cell: if it were carried along, 0.8 + 0.5 would already
    // make a step on the first notch.
    e.cumulMoletteSong = 0.8f;

    // 0.1 a notch is half a step: the cell is chosen, the value stays.
    const auto transposition = v.cellule (4, 12);
    v.souris.molette (transposition, 0.1f);
    EXPECT_EQ (e.ligneVue, 4);
    EXPECT_EQ (e.colonneVue, 2);
    EXPECT_EQ (song.rows[4].transpose, 0) << "the accumulator restarted";
    // The second half step on the same cell completes one whole step.
    v.souris.molette (transposition, 0.1f);
    EXPECT_EQ (song.rows[4].transpose, 1);

    // A reversed turn drops the remainder; one whole step acts at once.
    v.souris.molette (transposition, 0.1f);
    // A reversed 0.2 is one whole step down. With the earlier 0.5 still counted only half a step
    // would remain, and the value would stay at 1.
    v.souris.molette (transposition, 0.2f, true);
    EXPECT_EQ (song.rows[4].transpose, 0);
    v.souris.molette (v.cellule (2, 8), 0.2f);
    EXPECT_EQ (song.rows[2].repeats, 2) << "another cell: chosen and changed by the same event";

    // The row number hits no cell.
    e.cumulMoletteSong = 0.5f;
    v.souris.molette (v.cellule (2, 1), 0.2f);
    // A turn over a place without a cell also clears what had built up, so it cannot leak into the
    // next cell.
    EXPECT_EQ (e.cumulMoletteSong, 0.0f);
}

// In the song view the level knob acts on the selected cell. The host parameter it normally moves
// must not hear of it, or an automation could be recorded from a song edit.
TEST (SongView, LevelKnobEditsTheSelectedCellWithoutAHostGesture)
{
    VueSong v ({ ligne (0, 10), ligne (-2) });
    auto& e = v.e();
    e.ligneVue = 0;
    e.colonneVue = 1;
    auto* niveau = e.parametreDuControle (ui::plaque::trouveControle ("level"));
    ASSERT_NE (niveau, nullptr);
    // Listens to the level parameter before the press, so that a gesture begun by the press itself
    // would be logged too.
    EcouteParametre ecoute (*niveau);

    const auto centre = v.souris.centre ("level");
    v.souris.appuie (centre);
    // Far more travel than the range needs, so the repeats must stop at 99.
    v.souris.glisse (centre.translated (0.0f, -400.0f));
    v.souris.relache (centre);
    EXPECT_EQ (v.p().song.rows[0].repeats, 99);
    EXPECT_TRUE (ecoute.journal.empty());
}

// Builds the row menu without showing it and reads its items, then runs a command by its number,
// as choosing the item would.
TEST (SongView, RowMenuItemsAndTheirCommands)
{
    VueSong v ({ ligne (3, 2), ligne (-2) });
    auto& e = v.e();

    auto menu = e.construitMenuSong (0);
    std::vector<std::pair<int, bool>> items;
    juce::String entete;
    // The section header is kept apart because it carries the row's text; entries with number 0
    // cannot be chosen and are left out of the comparison.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            entete = item.text;
        else if (item.itemID != 0)
            items.push_back ({ item.itemID, item.isEnabled });
    }
    EXPECT_EQ (entete, "ROW 00  A04 x02 +00 00 -- --");
    const std::vector<std::pair<int, bool>> attendus = { { 600, true }, { 601, true }, { 602, true }, { 603, true }, { 604, true } };
    EXPECT_EQ (items, attendus);

    v.p().song.songLength = 1;
    auto seul = e.construitMenuSong (0);
    for (juce::PopupMenu::MenuItemIterator it (seul); it.next();)
        if (it.getItem().itemID == 603)
        {
            EXPECT_FALSE (it.getItem().isEnabled) << "a one-row song keeps its row";
        }

    v.p().song.songLength = 2;
    v.p().songChanged.store (false);
    // Command 604 starts from the given row: it moves the song cursor there and raises songChanged
    // for the processor.
    e.executeCommande (604, 1);
    EXPECT_EQ (v.p().song.cursor.row, 1);
    EXPECT_TRUE (v.p().songChanged.load());
    EXPECT_EQ (e.texteStatut, "PLAY 1");
}

//==============================================================================
// The song view's edits reach a song that plays through processBlock.

TEST (SongView, EditingTheNextRowChangesWhatPlaysAtTheBoundary)
{
    VueSong v ({ ligne (1), ligne (2), ligne (3), ligne (-2) });
    auto& p = v.p();
    const int64_t debut = joueNotesParMotif (v);
    std::vector<LoggedStep> journal;
    // Stops halfway through row 0's pattern, so the edit comes before the boundary at which row 1
    // is taken up.
    renderLogged (v.r.rig, kSegment / 2, journal, 6);

    // Row 1's pattern one up, by a drag of its pattern cell (A03 -> A04).
    const auto motif = v.cellule (1, 4);
    v.souris.appuie (motif);
    // 4 pixels are one whole step at 3 a step, so pattern 2 becomes 3.
    v.souris.glisse (motif.translated (0.0f, -4.0f));
    v.souris.relache (motif);
    EXPECT_EQ (p.song.rows[1].pattern, 3);

    renderLogged (v.r.rig, 3 * kSegment, journal, 6);
    // The edited row 1 now plays 3 in place of 2, and row 2 was 3 from the start; segment 0 was
    // already under way and keeps pattern 1.
    EXPECT_EQ (motifsParSegment (journal, debut, 3), (std::vector<int> { 1, 3, 3 }));
}

// Deleting moves the later rows up under the cursor. The pattern that is sounding must finish its
// segment, and the song must then go on with the row that followed, neither skipped nor played
// twice.
TEST (SongView, DeletingThePlayingRowNeverPlaysARemovedRow)
{
    VueSong v ({ ligne (1), ligne (2), ligne (3), ligne (0), ligne (-2) });
    auto& p = v.p();
    const int64_t debut = joueNotesParMotif (v);
    std::vector<LoggedStep> journal;
    // One and a half segments put the playback in the middle of row 1, as the cursor check below
    // confirms.
    renderLogged (v.r.rig, kSegment + kSegment / 2, journal, 6);
    ASSERT_EQ (p.song.cursor.row, 1);

    v.r.editor->executeCommande (603, 1);   // the row menu's Delete on the playing row
    // The old row 2 now stands at index 1, the place of the row that is still sounding.
    EXPECT_EQ (p.song.rows[1].pattern, 3);

    renderLogged (v.r.rig, 4 * kSegment, journal, 6);
    // Pattern 2 is heard to the end of its segment although its row is gone; patterns 3 and 0
    // follow in order.
    EXPECT_EQ (motifsParSegment (journal, debut, 4), (std::vector<int> { 1, 2, 3, 0 }));
    EXPECT_FALSE (p.livePlaying.load()) << "the END row ends it";
}
} // namespace zanto::test
