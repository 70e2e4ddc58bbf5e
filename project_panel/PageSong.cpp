// The SONG page: the song's rows as a grid of eight columns. Columns 0..4
// change through the editor's song cells (the same ranges as the song view
// on the LCD), the tempo and the row mutes are written here; row commands
// run through the editor's command executor.
#include "project_panel/ProjetZanto.h"

#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
namespace
{
constexpr int kHauteurEntete = 28;   // px, the header line of the grid
constexpr int kHauteurLigne = 28;    // px, one row
// One below the lowest real tempo, 30, so stepping down from 30 reaches "no tempo". The row itself
// stores 0 for it.
constexpr int kBpmAucun = 29;        // the BPM column's value for "no tempo"
constexpr int kBpmMax = 300;

// Columns -1 (row number) to 6 (mutes): header and share of the grid width.
const char* const kEntetes[8] = { "ROW", "PAT", "REP / TO", "TRN / x", "OF", "LN", "BPM", "MUTES 123456" };
// The shares add up to 1. Both tables are indexed by column + 1, since the row number is column
// -1.
constexpr float kParts[8] = { 0.07f, 0.13f, 0.13f, 0.12f, 0.09f, 0.09f, 0.11f, 0.26f };

// The playing row's number starts with a black right-pointing triangle.
const juce::String kMarqueLecture = juce::String::fromUTF8 ("\xe2\x96\xb6 ");

/** The left edge and width of column c (-1..6) in a grid of that width. */
std::pair<float, float> colonne (float largeur, int c)
{
    // Adds up the shares of the columns to the left. At a width of 1000, column 1 starts at 70 +
    // 130 = 200 and is 130 wide; for column -1 the loop does not run and x stays 0.
    float x = 0.0f;
    for (int i = 0; i < c + 1; ++i)
        x += largeur * kParts[i];
    return { x, largeur * kParts[c + 1] };
}
} // namespace

int ProjetZanto::lignesVisibles() const
{
    // A height of 300 gives (300 - 28) / 28 = 9 rows. The floor of 1 matters to molettePageSong,
    // whose range premiereLigne to premiereLigne + n - 1 would otherwise be inverted.
    return juce::jmax (1, (grilleSong.getHeight() - kHauteurEntete) / kHauteurLigne);
}

void ProjetZanto::borneSelectionSong()
{
    const int longueur = processeur.song.songLength;
    const int n = lignesVisibles();

    // The order counts: the selection is clamped to the song first, then the window moves just far
    // enough to show it, then the window is clamped so it does not run past the end. With 20 rows,
    // 9 visible and the window at 0, a selection of 25 becomes 19 and premiereLigne 19 - 9 + 1 =
    // 11. An empty song gives 0 for both.
    ligneSong = ligneSong < 0 ? 0 : juce::jmin (ligneSong, juce::jmax (0, longueur - 1));
    if (ligneSong < premiereLigne)
        premiereLigne = ligneSong;
    else if (ligneSong >= premiereLigne + n)
        premiereLigne = ligneSong - n + 1;
    premiereLigne = premiereLigne < 0 ? 0 : juce::jmin (premiereLigne, juce::jmax (0, longueur - n));
}

void ProjetZanto::songModifiee()
{
    // Rows written here directly must reach the playing song as well: the
    // processor's timer follows songChanged.
    processeur.songChanged.store (true);
}

void ProjetZanto::disposePageSong()
{
    grilleSong = corpsPage();
}

//==============================================================================
juce::String ProjetZanto::texteCelluleSong (int r, int c) const
{
    if (r < 0 || r >= processeur.song.songLength)
        return {};

    const auto& ligne = processeur.song.rows[(size_t) r];
    const int genre = ligne.rowKind (r);

    // Handled before the row kinds, so END, LOOP, JUMP and HALT rows show a number too; row 7
    // reads "07".
    if (c == -1)
        return juce::String (r).paddedLeft ('0', 2);

    if (genre == LigneSong::kEnd)
        return c == 0 ? juce::String ("END") : juce::String();

    // These rows reuse the pattern columns: column 1 shows the target row, column 2 the repeat
    // count, for loops alone, where 0 means endless.
    if (genre != LigneSong::kPattern)
    {
        switch (c)
        {
            case 0: return genre == LigneSong::kLoop ? "LOOP" : genre == LigneSong::kJump ? "JUMP" : "HALT";
            case 1: return "> " + juce::String ((int) ligne.target);
            case 2:
                if (genre != LigneSong::kLoop)
                    return {};
                return ligne.repeats == 0 ? juce::String ("INF") : "x" + juce::String ((int) ligne.repeats);
            default: return {};
        }
    }

    switch (c)
    {
        case 0: return patternName (ligne.pattern);
        case 1: return "x" + juce::String ((int) ligne.repeats);
        // juce::String writes the minus sign itself, so just the plus has to be added.
        case 2: return (ligne.transpose > 0 ? "+" : "") + juce::String ((int) ligne.transpose);
        case 3: return juce::String ((int) ligne.start);
        case 4: return ligne.length == 0 ? juce::String ("--") : juce::String ((int) ligne.length);
        case 5: return ligne.tempo == 0 ? juce::String ("-") : juce::String ((int) ligne.tempo);
        default: return {};
    }
}

juce::Rectangle<int> ProjetZanto::rectangleCelluleSong (int r, int c) const
{
    // A row outside the scrolled window gives an empty rectangle, which keeps it out of drawing
    // and hit tests. The song's length is not checked here; callers bound their loops with it.
    if (grilleSong.getWidth() <= 0 || grilleSong.getHeight() <= 0 || r < premiereLigne
        || r >= premiereLigne + lignesVisibles() || c < -1 || c > 6)
        return {};

    const auto [x, largeur] = colonne ((float) grilleSong.getWidth(), c);
    // Cells are 24 px high on a 28 px pitch, 2 px clear above and below. The third visible row
    // starts 28 + 2 * 28 + 2 = 86 px below the top of the grid.
    return { juce::roundToInt ((float) grilleSong.getX() + x + 2.0f),
             grilleSong.getY() + kHauteurEntete + (r - premiereLigne) * kHauteurLigne + 2,
             juce::roundToInt (juce::jmax (0.0f, largeur - 4.0f)), 24 };
}

void ProjetZanto::modifieCelluleSong (int r, int c, int delta)
{
    auto& song = processeur.song;
    if (r < 0 || r >= song.songLength || delta == 0)
        return;

    // These columns go to the callback as a relative step, and nothing changes when none is set.
    if (c >= 0 && c <= 4)
    {
        if (surEditionCellule)
            surEditionCellule (r, c, delta);
    }
    else if (c == 5)
    {
        auto& ligne = song.rows[(size_t) r];
        if (ligne.rowKind (r) == LigneSong::kPattern)
        {
            // A stored 0 is read as 29 before the step and written back as 0 when the result is
            // 29. From no tempo, +3 gives 32; from 30, -1 gives no tempo; large steps stop at 300.
            const int v = juce::jlimit (kBpmAucun, kBpmMax, (ligne.tempo == 0 ? kBpmAucun : (int) ligne.tempo) + delta);
            const auto tempo = (uint16_t) (v == kBpmAucun ? 0 : v);
            // At a limit the value stays the same, and the song is then not flagged as changed.
            if (tempo != ligne.tempo)
            {
                ligne.tempo = tempo;
                songModifiee();
            }
        }
    }
    repaint();
}

//==============================================================================
void ProjetZanto::dessinePageSong (juce::Graphics& g)
{
    // The song's length can change between paints, so selection and window are put right before
    // they are used as row indices.
    borneSelectionSong();

    const auto& grille = grilleSong;
    const float largeur = (float) grille.getWidth();

    g.setFont (policePanneau (14.0f));
    g.setColour (couleurAccent);
    for (int c = -1; c <= 6; ++c)
    {
        const auto [x, w] = colonne (largeur, c);
        g.drawText (kEntetes[c + 1],
                    juce::Rectangle<float> ((float) grille.getX() + x + 4.0f, (float) grille.getY(),
                                            juce::jmax (0.0f, w - 8.0f), (float) kHauteurEntete),
                    juce::Justification::centredLeft, true);
    }
    g.setColour (couleurTexte);
    g.fillRect (grille.getX(), grille.getY() + 25, grille.getWidth(), 2);

    const auto& song = processeur.song;
    // -1 matches no row, so the playing mark disappears when playback stops.
    const int enLecture = processeur.livePlaying.load() ? song.cursor.row : -1;
    const int fin = juce::jmin (premiereLigne + lignesVisibles(), song.songLength);

    for (int r = premiereLigne; r < fin; ++r)
    {
        if (r == ligneSong)
        {
            g.setColour (couleurTexte);
            // The frame joins the row number with the mutes cell and is widened by 1 px to stay
            // outside the filled cells.
            g.drawRect (rectangleCelluleSong (r, -1).getUnion (rectangleCelluleSong (r, 6)).expanded (1), 1);
        }

        g.setFont (policePanneau (15.0f));
        // Stops at column 5: the mutes are drawn as boxes further down, and for pattern rows
        // alone.
        for (int c = -1; c <= 5; ++c)
        {
            const auto cellule = rectangleCelluleSong (r, c);
            const bool plein = (r == ligneSong && c == colonneSong) || (c == -1 && r == enLecture);
            if (plein)
            {
                g.setColour (couleurTexte);
                g.fillRect (cellule);
                g.setColour (couleurFond);
            }
            else
            {
                g.setColour (c == -1 ? couleurAccent : couleurTexte);
            }
            auto texte = texteCelluleSong (r, c);
            if (c == -1 && r == enLecture)
                texte = kMarqueLecture + texte;
            g.drawText (texte,
                        juce::Rectangle<int> (cellule.getX() + 4, cellule.getY(), juce::jmax (0, cellule.getWidth() - 8),
                                              juce::jmax (0, cellule.getHeight())),
                        juce::Justification::centredLeft, true);
        }

        const auto& ligne = song.rows[(size_t) r];
        if (ligne.rowKind (r) != LigneSong::kPattern)
            continue;

        const auto cellule = rectangleCelluleSong (r, 6);
        const int v = cellule.getWidth() / 6;
        g.setFont (policePanneau (12.0f));
        for (int t = 0; t < 6; ++t)
        {
            // Each box takes a sixth of the cell less 4 px; below 5 px per track the width becomes
            // 0 instead of negative.
            const juce::Rectangle<int> boite { cellule.getX() + v * t + 2, cellule.getY() + 3, v < 5 ? 0 : v - 4,
                                               juce::jmax (0, cellule.getHeight() - 6) };
            g.setColour (couleurTexte);
            // Bit t set means track t + 1 is muted: mutes = 5 (binary 101) shows "-" for tracks 1
            // and 3.
            if ((ligne.mutes >> t) & 1)
            {
                g.fillRect (boite);
                g.setColour (couleurFond);
                g.drawText ("-", boite, juce::Justification::centred, false);
            }
            else
            {
                g.drawRect (boite, 1);
                g.drawText (juce::String (t + 1), boite, juce::Justification::centred, false);
            }
        }
    }

    g.setColour (couleurAccent);
    g.setFont (policePanneau (13.0f));
    g.drawText ("click a cell, drag up / down or wheel to change it  (Alt = fine)   --  MUTES: click a track",
                juce::Rectangle<int> (grille.getX(), grille.getBottom() - 22, grille.getWidth(), 22),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void ProjetZanto::cliquePageSong (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const int fin = juce::jmin (premiereLigne + lignesVisibles(), processeur.song.songLength);

    for (int r = premiereLigne; r < fin; ++r)
        for (int c = -1; c <= 6; ++c)
        {
            const auto cellule = rectangleCelluleSong (r, c);
            if (! cellule.contains (point))
                continue;

            ligneSong = r;
            // A click on the row number selects the row but keeps the column and starts no drag.
            if (c >= 0)
            {
                colonneSong = c;
                if (c == 6)
                {
                    auto& ligne = processeur.song.rows[(size_t) r];
                    // Turns the position into a track index: 70 px into a 200 px cell gives 70 * 6
                    // / 200 = 2, the third track. The limit keeps the shift within the six mute
                    // bits.
                    const int t = juce::jlimit (0, 5, (point.x - cellule.getX()) * 6 / juce::jmax (1, cellule.getWidth()));
                    if (ligne.rowKind (r) == LigneSong::kPattern)
                    {
                        ligne.mutes = (uint8_t) (ligne.mutes ^ (1 << t));
                        songModifiee();
                    }
                }
                else
                {
                    glisseSong = true;
                    // The drag is measured from this point, with no step applied yet.
                    glisseDepartY = point.y;
                    glissePas = 0;
                }
            }
            repaint();
            return;
        }
}

void ProjetZanto::glissePageSong (const juce::MouseEvent& e)
{
    if (! glisseSong)
        return;
    const int pas = e.mods.isAltDown() ? 12 : 3;   // px per step
    // d is the total number of steps since the click, positive upwards, and just the difference
    // from glissePas is applied. Starting at y = 200, a pointer at 190 gives 10 / 3 = 3; if 1 step
    // was already applied, the cell gets +2. Rounding therefore does not build up over many small
    // moves.
    const int d = (glisseDepartY - e.getPosition().y) / pas;
    if (d != glissePas)
    {
        modifieCelluleSong (ligneSong, colonneSong, d - glissePas);
        glissePas = d;
    }
}

void ProjetZanto::molettePageSong (const juce::MouseEvent& e, const juce::MouseWheelDetails& molette)
{
    const auto point = e.getPosition();
    const int fin = juce::jmin (premiereLigne + lignesVisibles(), processeur.song.songLength);

    for (int r = premiereLigne; r < fin; ++r)
        for (int c = 0; c <= 5; ++c)
        {
            if (! rectangleCelluleSong (r, c).contains (point))
                continue;

            // A deltaY of 0.2 makes one step. Smaller turns gather in resteMolette until they
            // reach a whole step.
            const float h = molette.deltaY * 5.0f * (molette.isReversed ? -1.0f : 1.0f);
            // Turning the other way drops what was gathered the first way.
            if (resteMolette != 0.0f && (h > 0.0f) != (resteMolette > 0.0f))
                resteMolette = 0.0f;
            ligneSong = r;
            colonneSong = c;
            resteMolette += h;
            // Whole steps are applied one at a time and the fraction is kept: 2.6 gives two steps
            // and leaves 0.6 for the next event.
            while (resteMolette >= 1.0f)
            {
                modifieCelluleSong (r, c, +1);
                resteMolette -= 1.0f;
            }
            while (resteMolette <= -1.0f)
            {
                modifieCelluleSong (r, c, -1);
                resteMolette += 1.0f;
            }
            repaint();
            return;
        }

    const int n = lignesVisibles();
    // Scrolling moves one row per wheel event, whatever the size of the turn.
    const int b = premiereLigne + (molette.deltaY > 0.0f ? -1 : 1);
    premiereLigne = b < 0 ? 0 : juce::jmin (b, juce::jmax (0, processeur.song.songLength - n));
    // The selection is pulled into the new window. Left outside, it would make borneSelectionSong
    // scroll straight back at the next paint.
    ligneSong = juce::jlimit (premiereLigne, premiereLigne + n - 1, ligneSong);
    repaint();
}

//==============================================================================
void ProjetZanto::basculeModeSong()
{
    processeur.setLiveMode (! processeur.liveMode.load());
    afficheMessage (processeur.liveMode.load() ? "SONG MODE ON" : "SONG MODE OFF");
}

void ProjetZanto::joueDepuisLigne()
{
    // The selected row is sent before playback starts, and live mode is switched on before
    // setLivePlaying.
    if (surCommandeSong)
        surCommandeSong (4, ligneSong);
    if (! processeur.liveMode.load())
        processeur.setLiveMode (true);
    processeur.setLivePlaying (true);
    afficheMessage ("PLAY FROM ROW " + juce::String (ligneSong));
}

void ProjetZanto::arreteSong()
{
    // Live mode is left as it was; just the playback ends.
    processeur.setLivePlaying (false);
    afficheMessage ("SONG STOPPED");
}

void ProjetZanto::commandeLigneSong (int code)
{
    if (surCommandeSong)
        surCommandeSong (code, ligneSong);
    // Read after the command has run, since the command may have changed the song's length.
    const int derniere = juce::jmax (0, processeur.song.songLength - 1);
    // Code 3 keeps the selection where it is, within the song; other codes move it one row down,
    // stopping at the last row. This happens even when no callback is set.
    ligneSong = code == 3 ? juce::jlimit (0, derniere, ligneSong) : juce::jmin (derniere, ligneSong + 1);
    borneSelectionSong();
}
} // namespace zanto::ui
