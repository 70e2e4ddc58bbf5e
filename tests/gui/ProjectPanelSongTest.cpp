// The SONG page: what every kind of row reads in each column, the BPM and
// mute columns the page writes itself, drags and the wheel stepping a cell,
// and the six buttons reaching the editor's song-row commands.
#include "gui/ProjectPanelRig.h"

#include "editor/InterfaceTypeface.h"

#include <cstring>

using namespace zanto;
using namespace zanto::test;

namespace
{
// A negative pattern marks a special row: -2 is END and -1 a control row, whose target relative to
// its own index decides what it is. A target above it reads LOOP, one below it JUMP, and its own
// index HALT. The same arguments can therefore mean different things at different positions.
// Values are narrowed by plain casts without range checks, and the mutes keep their default.
LigneSong rangee (int16_t motif, int repeats = 1, int transpose = 0, int cible = 0, int debut = 0, int longueur = 0, int tempo = 0)
{
    LigneSong l;
    l.pattern = motif;
    l.repeats = (uint8_t) repeats;
    l.transpose = (int8_t) transpose;
    l.target = (uint8_t) cible;
    l.start = (uint8_t) debut;
    l.length = (uint8_t) longueur;
    l.tempo = (uint16_t) tempo;
    return l;
}

// Once enregistreEditions has run, the panel holds a lambda that captures this rig's address, so a
// rig must stay where it was built and not be copied or moved.
struct SongRig
{
    SongRig()
    {
        r.ouvrePage (1);
    }

    // Writes the rows straight into the processor, bypassing the editor's commands. Old rows are
    // cleared first so that a shorter song leaves no remains. The length counts every given row, a
    // trailing END included. Since it changes behind the panel's back, the selection has to be
    // bounded again afterwards.
    void song (std::vector<LigneSong> lignes)
    {
        auto& s = r.p.song;
        s.clearRows();
        for (size_t i = 0; i < lignes.size(); ++i)
            s.rows[i] = lignes[i];
        s.songLength = (int) lignes.size();
        r.panel.borneSelectionSong();
    }

    /** Records the cell edits the panel hands the editor, instead of
        running them. */
    void enregistreEditions()
    {
        // Replacing this hook cuts the path to the editor, so the song's rows stay as they were
        // for the columns that use it. The BPM column does not pass through here and still changes
        // the song.
        r.panel.surEditionCellule = [this] (int ligne, int colonne, int delta) { editions.push_back ({ ligne, colonne, delta }); };
    }

    // The event gives its own point as the mouse-down position, with one click and no drag flag.
    // JUCE's distance from the drag start is therefore zero in each event, and a drag test works
    // only because the panel remembers where the press happened.
    juce::MouseEvent souris (juce::Point<int> point, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &r.panel, &r.panel, now, point.toFloat(), now, 1, false);
    }

    // A full step is a deltaY of 0.2 on an editable cell, so tests pass 0.1 for half a step.
    // Fields not set here are zeroed by the braces.
    void molette (juce::Point<int> point, float dy, bool inverse = false)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        w.isReversed = inverse;
        r.panel.mouseWheelMove (souris (point), w);
    }

    // Columns start at -1, the row number; 0 to 5 are the text cells and 6 holds the mutes.
    juce::String texte (int ligne, int colonne) const { return r.panel.texteCelluleSong (ligne, colonne); }
    const LigneSong& ligne (int i) const { return r.p.song.rows[(size_t) i]; }

    PanelRig r;
    std::vector<std::array<int, 3>> editions;
};
} // namespace

TEST (ProjectPanelSong, CellTextsOverEveryRowKind)
{
    SongRig s;
    // Rows 1 to 4 differ only in repeats and target. Row 3 aims at 5 and reads JUMP, while row 4
    // aims at itself and reads HALT; their repeats of 2 are not displayed. On a LOOP row, 0
    // repeats reads INF.
    s.song ({ rangee (4, 3, 3, 0, 5, 0, 0),      // 00 A5 pattern row
              rangee (-1, 0, 0, 0),              // 01 LOOP back to 00 for ever
              rangee (-1, 4, 0, 0),              // 02 LOOP x4
              rangee (-1, 2, 0, 5),              // 03 JUMP to 05
              rangee (-1, 2, 0, 4),              // 04 HALT
              rangee (16, 99, -5, 0, 63, 64, 300), // 05 B1
              rangee (127, 1, 0, 0, 0, 7, 30),   // 06 H16
              rangee (-2) });                    // 07 END

    const std::vector<std::vector<const char*>> attendu {
        { "00", "A5", "x3", "+3", "5", "--", "-" },
        { "01", "LOOP", "> 0", "INF", "", "", "" },
        { "02", "LOOP", "> 0", "x4", "", "", "" },
        { "03", "JUMP", "> 5", "", "", "", "" },
        { "04", "HALT", "> 4", "", "", "", "" },
        { "05", "B1", "x99", "-5", "63", "64", "300" },
        { "06", "H16", "x1", "0", "0", "7", "30" },
        { "07", "END", "", "", "", "", "" },
    };
    // The expected table starts with the row number, which is column -1, hence the shift by one
    // when indexing.
    for (int r = 0; r < 8; ++r)
        for (int c = -1; c <= 5; ++c)
            EXPECT_EQ (s.texte (r, c), attendu[(size_t) r][(size_t) c + 1]) << "row " << r << " column " << c;
    // Column 6 has no text even on a pattern row, because the mutes are drawn as boxes.
    for (int c = -1; c <= 6; ++c)
    {
        EXPECT_EQ (s.texte (8, c), "") << "past the song's end";
        EXPECT_EQ (s.texte (0, 6), "");
    }

    // The 500-px body shows 16 rows under the header; no cell past them.
    EXPECT_EQ (s.r.panel.lignesVisibles(), 16);
    // The page body starts at x = 14 and is 1213 px wide. Cells are inset 2 px, so the first
    // begins at 16 and the last ends at 1225.
    EXPECT_EQ (s.r.panel.rectangleCelluleSong (0, -1), juce::Rectangle<int> (16, 84, 81, 24));
    EXPECT_EQ (s.r.panel.rectangleCelluleSong (1, 6).getRight(), 14 + 1213 - 2);
    EXPECT_TRUE (s.r.panel.rectangleCelluleSong (16, 0).isEmpty());
    EXPECT_TRUE (s.r.panel.rectangleCelluleSong (0, 7).isEmpty());
}

TEST (ProjectPanelSong, TheBpmColumnRule)
{
    SongRig s;
    s.song ({ rangee (0), rangee (-2) });
    auto& panel = s.r.panel;
    // A tempo of 0 means none and steps as if it were 29: down stays at none, up gives 30, the
    // lowest real tempo.
    panel.modifieCelluleSong (0, 5, -1);
    EXPECT_EQ (s.texte (0, 5), "-");
    panel.modifieCelluleSong (0, 5, +1);
    EXPECT_EQ (s.ligne (0).tempo, 30);
    panel.modifieCelluleSong (0, 5, -1);
    EXPECT_EQ (s.ligne (0).tempo, 0);
    panel.modifieCelluleSong (0, 5, +1000);
    EXPECT_EQ (s.ligne (0).tempo, 300);
    // 300 - 271 = 29 falls just under the lowest tempo, so the row returns to none instead of
    // being held at 30.
    panel.modifieCelluleSong (0, 5, -271);
    EXPECT_EQ (s.ligne (0).tempo, 0) << "29 means none";
    panel.modifieCelluleSong (1, 5, +5);
    EXPECT_EQ (s.ligne (1).tempo, 0) << "END rows have no tempo";
    panel.modifieCelluleSong (2, 5, +5);
    EXPECT_EQ (s.ligne (2).tempo, 0) << "past the end";
}

TEST (ProjectPanelSong, ADragStepsTheCellAtEachBoundary)
{
    struct Cas
    {
        const char* quoi;
        bool alt;
        int dy;   // total, upward positive
        std::vector<int> franchis;   // the pixel offsets where a step was applied
        int somme;
    };
    // A step takes 3 px, or 12 px with Alt. So 30 px gives 10 steps, or 2 with Alt and 6 px left
    // over, and 7 px down gives 2 with 1 px left over.
    const Cas cas[] = {
        { "up 30 px", false, 30, { 3, 6, 9, 12, 15, 18, 21, 24, 27, 30 }, 10 },
        { "up 30 px with Alt", true, 30, { 12, 24 }, 2 },
        { "down 7 px", false, -7, { 3, 6 }, -2 },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        SongRig s;
        s.song ({ rangee (0), rangee (-2) });
        s.enregistreEditions();
        const auto cellule = s.r.panel.rectangleCelluleSong (0, 1);
        const auto depart = cellule.getCentre();
        const juce::ModifierKeys mods = c.alt ? juce::ModifierKeys::altModifier : juce::ModifierKeys();

        s.r.panel.mouseDown (s.souris (depart, mods));
        EXPECT_EQ (s.r.panel.ligneSong, 0);
        EXPECT_EQ (s.r.panel.colonneSong, 1);
        std::vector<int> franchis;
        int somme = 0;
        const int sens = c.dy > 0 ? 1 : -1;
        // The pointer moves one pixel per event so that the exact offset of each step can be
        // recorded; one large move would only show the total. Screen y grows downward, hence the
        // minus sign for an upward drag.
        for (int d = 1; d <= std::abs (c.dy); ++d)
        {
            const auto avant = s.editions.size();
            s.r.panel.mouseDrag (s.souris (depart.translated (0, -sens * d), mods));
            if (s.editions.size() != avant)
            {
                franchis.push_back (d);
                EXPECT_EQ (s.editions.back()[2], sens);
                somme += s.editions.back()[2];
            }
        }
        s.r.panel.mouseUp (s.souris (depart.translated (0, -c.dy), mods));
        EXPECT_EQ (franchis, c.franchis);
        EXPECT_EQ (somme, c.somme);
        EXPECT_FALSE (s.r.panel.glisseSong);

        // The BPM cell drags through the page's own rule.
        s.r.panel.mouseDown (s.souris (s.r.panel.rectangleCelluleSong (0, 5).getCentre(), mods));
        // Here the whole distance arrives in one event and must still yield all its steps. From no
        // tempo, 10 steps give 29 + 10 = 39 and 2 give 31, while a downward drag stays at 0.
        s.r.panel.mouseDrag (s.souris (s.r.panel.rectangleCelluleSong (0, 5).getCentre().translated (0, -c.dy), mods));
        EXPECT_EQ (s.ligne (0).tempo, c.somme > 0 ? 29 + c.somme : 0);
    }
}

TEST (ProjectPanelSong, TheWheelEditsACellOrScrollsByColumn)
{
    SongRig s;
    // More rows than the 16 the page can show, so that the second half of the test has something
    // to scroll.
    std::vector<LigneSong> lignes (40, rangee (0));
    s.song (lignes);
    s.enregistreEditions();
    auto& panel = s.r.panel;
    const auto rep = panel.rectangleCelluleSong (2, 1).getCentre();

    s.molette (rep, 0.1f);   // half a step
    EXPECT_TRUE (s.editions.empty());
    // Turning the wheel over a cell selects its row even before a full step has been gathered.
    EXPECT_EQ (panel.ligneSong, 2);
    s.molette (rep, 0.1f);
    ASSERT_EQ (s.editions.size(), 1u);
    EXPECT_EQ (s.editions[0], (std::array<int, 3> { 2, 1, 1 }));
    s.molette (rep, 0.1f);   // half a step gathered upward...
    s.molette (rep, -0.1f);  // ...dropped when the wheel turns back
    EXPECT_EQ (s.editions.size(), 1u);
    s.molette (rep, -0.1f);
    ASSERT_EQ (s.editions.size(), 2u);
    EXPECT_EQ (s.editions[1][2], -1);
    // The reversed flag flips the sign, so 0.1 counts as -0.1. The zero movement between the two
    // halves must neither add to the gathered amount nor drop it, otherwise no step down would
    // come out.
    s.molette (rep, 0.1f, true);   // a reversed wheel
    s.molette (rep, 0.0f);
    s.molette (rep, 0.1f, true);
    ASSERT_EQ (s.editions.size(), 3u);
    EXPECT_EQ (s.editions[2][2], -1);
    // 0.6 / 0.2 = 3 steps, handed over as three separate edits and not as one edit with a delta of
    // 3.
    s.molette (rep, 0.6f);   // three steps at once
    EXPECT_EQ (s.editions.size(), 6u);

    // Over the row numbers or the mutes the grid scrolls instead, the selection with it.
    s.editions.clear();
    const int n = panel.lignesVisibles();
    // The target cell is looked up again on each turn because the first visible row moves. Sixty
    // turns are more than the 40 - 16 = 24 rows there are to scroll, so the end stop is reached,
    // and alternating columns covers both scrolling zones.
    for (int i = 0; i < 60; ++i)
        s.molette (panel.rectangleCelluleSong (panel.premiereLigne, i % 2 == 0 ? -1 : 6).getCentre(), -1.0f);
    EXPECT_TRUE (s.editions.empty());
    EXPECT_EQ (panel.premiereLigne, 40 - n) << "never past the song's end";
    EXPECT_GE (panel.ligneSong, panel.premiereLigne);
    s.molette (panel.rectangleCelluleSong (panel.premiereLigne, -1).getCentre(), 1.0f);
    EXPECT_EQ (panel.premiereLigne, 40 - n - 1);
    EXPECT_LE (panel.ligneSong, panel.premiereLigne + n - 1);
}

TEST (ProjectPanelSong, MutesOnPatternRowsOnly)
{
    SongRig s;
    s.song ({ rangee (0), rangee (-1, 2, 0, 0), rangee (-2) });
    auto& panel = s.r.panel;
    // Repeats the panel's own layout of six equal boxes across the mute cell, so a change to that
    // drawing must be followed here. The integer division leaves any spare pixels at the right
    // edge.
    const auto boite = [&] (int ligne, int t)
    {
        const auto c = panel.rectangleCelluleSong (ligne, 6);
        const int v = c.getWidth() / 6;
        return juce::Rectangle<int> (c.getX() + v * t + 2, c.getY() + 3, v - 4, c.getHeight() - 6);
    };

    s.r.clic (boite (0, 2));
    // Bit t stands for box t counted from 0, so the third box sets 0b100.
    EXPECT_EQ (s.ligne (0).mutes, 0b100);
    EXPECT_EQ (panel.colonneSong, 6);
    EXPECT_FALSE (panel.glisseSong) << "the mutes are not dragged";
    for (int ligne : { 1, 2 })
    {
        s.r.clic (boite (ligne, 2));
        EXPECT_EQ (s.ligne (ligne).mutes, 0);
    }

    // The muted box is drawn filled, a playing one only framed.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    // Two pixels in from the corner is past the frame line, which both kinds of box have, so the
    // sample tells filled from empty.
    const auto coin = [&] (juce::Rectangle<int> b) { return image.getPixelAt (b.getX() + 2, b.getY() + 2); };
    EXPECT_EQ (coin (boite (0, 2)), panel.couleurTexte);
    EXPECT_EQ (coin (boite (0, 3)), panel.couleurFond);

    s.r.clic (boite (0, 2));
    EXPECT_EQ (s.ligne (0).mutes, 0);
}

TEST (ProjectPanelSong, ThePlayingRowIsMarkedWithAGlyphThePanelFontHas)
{
    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // digits would become part of \xb6.
    EXPECT_TRUE (ui::aTousLesGlyphes (ui::ProjetZanto::policePanneau (15.0f), juce::String::fromUTF8 ("\xe2\x96\xb6" "0123456789")));

    SongRig s;
    s.song ({ rangee (0), rangee (1), rangee (-2) });
    // The cursor is placed while playback is off, to show that its position alone does not mark a
    // row.
    s.r.p.song.cursor.row = 1;
    auto& panel = s.r.panel;
    // Takes a fresh snapshot per call, since the playing state changes between calls, and samples
    // the cell's top right corner to avoid the glyph and digits.
    const auto fond = [&] (int ligne)
    {
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
        const auto c = panel.rectangleCelluleSong (ligne, -1);
        return image.getPixelAt (c.getRight() - 2, c.getY() + 1);
    };
    EXPECT_EQ (fond (1), panel.couleurFond) << "nothing plays";
    s.r.p.livePlaying.store (true);
    EXPECT_EQ (fond (1), panel.couleurTexte);
    EXPECT_EQ (fond (0), panel.couleurFond);
    s.r.p.livePlaying.store (false);
}

TEST (ProjectPanelSong, ButtonsReachTheEditorsSongCommands)
{
    struct Cas
    {
        const char* quoi;
        int lignes;          // pattern rows of the song before
        int selection;
        const char* bouton;
        int longueurApres;
        int selectionApres;
        const char* statutEditeur;
    };
    // 200 rows is the song's limit. A refused insert leaves the length alone, yet the selection
    // still moves from 10 to 11; on row 199 it has nowhere to go. Deleting the last row moves the
    // selection back to the new last one.
    const Cas cas[] = {
        { "insert after", 3, 1, "songIns", 4, 2, "ROW +" },
        { "insert into a full song", 200, 199, "songIns", 200, 199, "SONG FULL" },
        { "insert into a full song, mid-way", 200, 10, "songIns", 200, 11, "SONG FULL" },
        { "duplicate", 3, 0, "songDup", 4, 1, "DUP ROW" },
        { "delete", 3, 2, "songDel", 2, 1, "DEL ROW" },
        { "delete the only row", 1, 0, "songDel", 1, 0, "LAST ROW" },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        SongRig s;
        std::vector<LigneSong> lignes;
        for (int i = 0; i < c.lignes; ++i)
            lignes.push_back (rangee ((int16_t) (i % 128)));
        s.song (lignes);
        s.r.panel.ligneSong = c.selection;
        s.r.panel.borneSelectionSong();
        // Taken by value before the click, because the command shifts the rows and a reference
        // would then read another one.
        const auto copie = s.ligne (c.selection);

        s.r.clicBouton (c.bouton);
        EXPECT_EQ (s.r.p.song.songLength, c.longueurApres);
        EXPECT_EQ (s.r.panel.ligneSong, c.selectionApres);
        EXPECT_EQ (s.r.editorRig.editor->texteStatut, c.statutEditeur);
        EXPECT_GE (s.r.panel.ligneSong, s.r.panel.premiereLigne);
        EXPECT_LT (s.r.panel.ligneSong, s.r.panel.premiereLigne + s.r.panel.lignesVisibles());
        EXPECT_FALSE (s.r.editorRig.editor->vueSong) << "the song view is only lent to the command";

        if (juce::String (c.bouton) == "songIns" && c.lignes < 200)
        {
            EXPECT_EQ (s.ligne (c.selection + 1).pattern, -2);
        }
        if (juce::String (c.bouton) == "songDup")
        {
            EXPECT_EQ (s.ligne (c.selection + 1).pattern, copie.pattern);
        }
    }
}

TEST (ProjectPanelSong, PlayFromRowSwitchesSongModeOnAndStopStops)
{
    SongRig s;
    s.song ({ rangee (0), rangee (1), rangee (2), rangee (-2) });
    auto& p = s.r.p;
    ASSERT_FALSE (p.liveMode.load());
    s.r.panel.ligneSong = 2;

    s.r.clicBouton ("songPlay");
    EXPECT_TRUE (p.liveMode.load());
    EXPECT_TRUE (p.livePlaying.load());
    EXPECT_EQ (p.song.cursor.row, 2);
    EXPECT_EQ (s.r.panel.texteStatut, "PLAY FROM ROW 2");
    EXPECT_EQ (s.r.editorRig.editor->texteStatut, "PLAY 2");

    // The SONG MODE button is drawn lit.
    const auto image = s.r.panel.createComponentSnapshot (s.r.panel.getLocalBounds());
    // Sampled just inside the button's left edge, away from its label.
    const auto bouton = s.r.panel.boutonParId ("songMode");
    EXPECT_EQ (image.getPixelAt (bouton.getX() + 3, bouton.getCentreY()), s.r.panel.couleurTexte);

    s.r.clicBouton ("songStop");
    EXPECT_FALSE (p.livePlaying.load());
    EXPECT_EQ (s.r.panel.texteStatut, "SONG STOPPED");

    // This click turns the mode off, which shows that stopping playback had left song mode on.
    s.r.clicBouton ("songMode");
    EXPECT_FALSE (p.liveMode.load());
    EXPECT_EQ (s.r.panel.texteStatut, "SONG MODE OFF");
    s.r.clicBouton ("songMode");
    EXPECT_TRUE (p.liveMode.load());
    EXPECT_EQ (s.r.panel.texteStatut, "SONG MODE ON");
}

TEST (ProjectPanelSong, CellsFollowTheSongViewsRulesAndEditsReachThePlayingSong)
{
    SongRig s;
    s.song ({ rangee (-2), rangee (3), rangee (-2) });
    auto& panel = s.r.panel;
    auto& p = s.r.p;

    // An END row: only PAT changes; upward it becomes a control row (here
    // halting on itself), then pattern A1.
    for (int c = 1; c <= 5; ++c)
    {
        panel.modifieCelluleSong (0, c, +1);
        // Row 2 is an END row no edit touches, so it serves as the reference for every field of
        // row 0 at once.
        EXPECT_EQ (std::memcmp (&s.ligne (0), &s.r.p.song.rows[2], sizeof (LigneSong)), 0) << "column " << c;
    }
    panel.modifieCelluleSong (0, 0, +1);
    EXPECT_EQ (s.texte (0, 0), "HALT");
    // On a control row, column 1 edits the target, not the repeats. Moving it from 0 to 1 puts it
    // below row 0, so HALT becomes JUMP. The next edit asks for 1 + 5 = 6 and is held at 2, the
    // last row.
    panel.modifieCelluleSong (0, 1, +1);
    EXPECT_EQ (s.texte (0, 0), "JUMP");
    panel.modifieCelluleSong (0, 1, +5);
    EXPECT_EQ (s.texte (0, 1), "> 2") << "the target stays inside the song";
    panel.modifieCelluleSong (0, 0, +1);
    EXPECT_EQ (s.texte (0, 0), "A1");
    // 0 - 50 is held at -36, the lowest transpose.
    panel.modifieCelluleSong (1, 2, -50);
    EXPECT_EQ (s.texte (1, 2), "-36");
    panel.modifieCelluleSong (1, 0, -2);
    EXPECT_EQ (s.texte (1, 0), "A2");

    // What the page writes itself tells the processor the song changed.
    for (auto edite : { std::function<void()> ([&] { panel.modifieCelluleSong (1, 5, +1); }),
                        std::function<void()> ([&] { s.r.clic (panel.rectangleCelluleSong (1, 6).getCentre()); }),
                        std::function<void()> ([&] { panel.modifieCelluleSong (1, 1, +1); }) })
    {
        // Cleared before each edit, so that each of the three has to raise the flag itself and
        // cannot pass on an earlier one's.
        p.songChanged.store (false);
        edite();
        EXPECT_TRUE (p.songChanged.load());
    }
}
