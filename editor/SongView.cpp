/*
 * Shows and edits the song as a grid of cells, each addressed by a row and a column from 0 to 5.
 * plageCelluleSong gives a cell's range and current value, and the knob, drag and wheel paths all
 * end in metCelluleSong, which clamps, writes and raises songChanged; row mutes have their own
 * writer. ligneVue, colonneVue and premiereLigneVue hold the selection and scroll position, and
 * deplaceLigneVue is called to bring them back in line. songExtra switches drawing and mouse
 * handling to a second page with the selected row's mutes and tempo.
 */
#include "editor/LcdPageParts.h"
#include "editor/PlaqueEditor.h"

#include "processor/ZantoAudioProcessor.h"

#include <cmath>

/*  The song view: the processor's song rows as cells the LCD, the LEVEL
    knob, the mouse and the keys edit in place. The rows belong to the
    message thread; after each change songChanged tells the processor's
    timer, which carries the edit to the audio thread at the next segment
    boundary (the audio thread never reads a row). */
namespace zanto::ui::plaque
{
namespace
{
constexpr int kLignesVues = 7;                                  // rows the LCD shows
// These offsets follow the layout built by texteLigneSong; a change to that text needs the same
// change here, or the underline lands beside its cell.
constexpr int kPremierCaractere[6] = { 3, 7, 11, 15, 18, 21 };  // each column's first character in a row text
constexpr int kCaracteres[6] = { 3, 3, 3, 2, 2, 2 };            // ... and its width
// One below the lowest tempo of 30, so turning down past 30 reaches "none", which the row stores
// as 0.
constexpr int kTempoAucun = 29;                                 // the tempo cell's "none"
inline const char* const kGlypheRetour = "\u21a9";

// Pads but never cuts: 7 gives "07" and 100 stays "100".
juce::String deuxChiffres (int v) { return juce::String (v).paddedLeft ('0', 2); }
juce::String glyphe (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

int ligneBornee (int ligne) { return juce::jlimit (0, kSongRows - 1, ligne); }

void ajouteItem (juce::PopupMenu& menu, int id, const juce::String& texte, const juce::String& raccourci, bool actif)
{
    juce::PopupMenu::Item item (texte);
    item.itemID = id;
    item.isEnabled = actif;
    // Text for display only; it does not bind the key.
    item.shortcutKeyDescription = raccourci;
    menu.addItem (item);
}
} // namespace

//==============================================================================
PlaqueEditor::PlageCellule PlaqueEditor::plageCelluleSong (int ligne, int colonne) const
{
    // Reading clamps the row to the table, while metCelluleSong refuses rows outside the song. An
    // empty PlageCellule marks a cell that cannot be edited.
    const int r = ligneBornee (ligne);
    const auto& song = processeur.song;
    const auto& l = song.rows[(size_t) r];

    // Column 0 runs from END (0) over a control row (1) to the patterns (2..129).
    if (colonne == 0)
        return { 0, kMotifBankSize + 1, l.pattern + 2 };

    switch (l.rowKind (r))
    {
        case LigneSong::kLoop:
        case LigneSong::kJump:
        case LigneSong::kHalt:
            // Targets stop at the last row in use: a 12-row song offers 0 to 11, a one-row song
            // only 0.
            if (colonne == 1)
                return { 0, song.songLength < 2 ? 0 : song.songLength - 1, l.target };
            // A loop may have 0 repeats, shown as INF; a pattern row starts at 1.
            if (colonne == 2 && l.rowKind (r) == LigneSong::kLoop)
                return { 0, 99, l.repeats };
            return {};

        case LigneSong::kPattern:
            switch (colonne)
            {
                case 1:  return { 1, 99, l.repeats };
                case 2:  return { -36, 36, l.transpose };
                case 3:  return { 0, 63, l.start };
                case 4:  return { 0, kStepsPerPiste, l.length };
                // The tempo has a range only on the extra page. In the main list column 5
                // therefore ignores edits and serves as the way into that page.
                case 5:  return songExtra ? PlageCellule { kTempoAucun, 300, l.tempo == 0 ? kTempoAucun : (int) l.tempo }
                                          : PlageCellule {};
                default: return {};
            }

        default:
            return {};
    }
}

void PlaqueEditor::metCelluleSong (int ligne, int colonne, int v)
{
    auto& song = processeur.song;
    if (ligne < 0 || ligne >= song.songLength)
        return;
    const auto plage = plageCelluleSong (ligne, colonne);
    if (! plage.aPlage())
        return;
    v = juce::jlimit (plage.min, plage.max, v);
    // An unchanged value stops here, so holding a drag still does not signal the processor again.
    if (v == plage.valeur)
        return;

    auto& l = song.rows[(size_t) ligne];
    // This may change the row's kind: v = 2 stores pattern 0 (A01) and v = 0 stores -2, the end.
    // The other fields keep their values.
    if (colonne == 0)
        l.pattern = (int16_t) (v - 2);
    else if (l.rowKind (ligne) == LigneSong::kPattern)
        switch (colonne)
        {
            case 1:  l.repeats = (uint8_t) v; break;
            case 2:  l.transpose = (int8_t) v; break;
            case 3:  l.start = (uint8_t) v; break;
            case 4:  l.length = (uint8_t) v; break;
            // Only column 5 gets this far, the other columns having been handled above or rejected
            // for want of a range. The value 29 becomes 0, no tempo.
            default: l.tempo = (uint16_t) (v < 30 ? 0 : v); break;
        }
    else if (colonne == 1)
        l.target = (uint8_t) v;
    else
        l.repeats = (uint8_t) v;

    processeur.songChanged.store (true);
    repaint();
}

float PlaqueEditor::valeurCelluleSong() const
{
    const auto plage = plageCelluleSong (ligneVue, colonneVue);
    // Transpose 0 in -36..36 gives 36 / 72 = 0.5; a cell without a range reads 0 and avoids the
    // division.
    return plage.aPlage() ? (float) (plage.valeur - plage.min) / (float) (plage.max - plage.min) : 0.0f;
}

void PlaqueEditor::metCelluleSongNormalisee (float x)
{
    const auto plage = plageCelluleSong (ligneVue, colonneVue);
    // A NaN or infinite position counts as 0, since it could not be rounded to a cell value.
    const float t = juce::jlimit (0.0f, 1.0f, std::isfinite (x) ? x : 0.0f);
    metCelluleSong (ligneVue, colonneVue, plage.min + juce::roundToInt ((float) (plage.max - plage.min) * t));
}

void PlaqueEditor::basculeMuetLigne (int piste)
{
    if (piste < 0 || piste >= kTracksPerMotif)
        return;
    auto& song = processeur.song;
    // The inner jmax keeps the upper limit at 0 or more, so an empty song still gives a valid
    // index.
    auto& l = song.rows[(size_t) juce::jlimit (0, juce::jmax (0, song.songLength - 1), ligneVue)];
    // Flips one track's bit: with mutes 5 (tracks 1 and 3), piste 2 leaves 1 and the status reads
    // "ROW MUTE 3 OFF".
    l.mutes = (uint8_t) (l.mutes ^ (1u << piste));
    processeur.songChanged.store (true);
    const bool muet = (l.mutes >> piste) & 1u;
    afficheStatut ("ROW MUTE " + juce::String (piste + 1) + (muet ? " ON" : " OFF"));
    repaint();
}

//==============================================================================
juce::String PlaqueEditor::texteLigneSong (int ligne) const
{
    const int r = ligneBornee (ligne);
    const auto& l = processeur.song.rows[(size_t) r];
    const auto prefixe = deuxChiffres (r) + " ";

    switch (l.rowKind (r))
    {
        case LigneSong::kEnd:  return prefixe + "END";
        case LigneSong::kLoop: return prefixe + "LOOP>" + deuxChiffres (l.target)
                                      + (l.repeats == 0 ? juce::String (" INF") : " x" + deuxChiffres (l.repeats));
        case LigneSong::kJump: return prefixe + "JUMP>" + deuxChiffres (l.target);
        case LigneSong::kHalt: return prefixe + "HALT";
        default: break;
    }

    const int p = juce::jlimit (0, kMotifBankSize - 1, (int) l.pattern);
    // Sixteen patterns share a letter, so 18 prints as B03. Row 4 with pattern 18, 2 repeats,
    // transpose -5, start 0, length 0, no mutes and a tempo reads "04 B03 x02 -05 00 -- -B".
    return prefixe + juce::String::charToString ((juce::juce_wchar) ('A' + p / 16)) + deuxChiffres (p % 16 + 1)
           + " x" + deuxChiffres (l.repeats)
           + " " + (l.transpose < 0 ? "-" : "+") + deuxChiffres (std::abs ((int) l.transpose))
           + " " + deuxChiffres (l.start)
           + " " + (l.length == 0 ? juce::String ("--") : deuxChiffres (l.length))
           + " " + ((l.mutes & 0x3f) != 0 ? "M" : "-") + (l.tempo != 0 ? "B" : "-");
}

//==============================================================================
void PlaqueEditor::dessinePageSong (EcranLcd& e)
{
    const auto& song = processeur.song;
    deplaceLigneVue (0);   // the song may have changed under the view
    // Read after the call above, which may have moved the selection.
    const int choisie = ligneVue;

    rectPlein (e, 1, 2, 126, 8, 2);

    if (songExtra)
    {
        const auto& l = song.rows[(size_t) ligneBornee (choisie)];
        texteCentreBoite (e, 1, 126, 3, "SONG EXTRA  ROW " + deuxChiffres (choisie), 0);
        juce::String muets ("MUTE ");
        // A muted track shows a dash in place of its number: mutes 5 gives "-2-456".
        for (int t = 0; t < kTracksPerMotif; ++t)
            muets << (((l.mutes >> t) & 1u) != 0 ? juce::String ("-") : juce::String (t + 1));
        texteLcd (e, 6, 20, muets, 2);
        texteLcd (e, 6, 30, "BPM  " + (l.tempo == 0 ? juce::String ("-") : juce::String (l.tempo)), 2);
        texteLcd (e, 6, 44, "STEP 1-6 : MUTE", 1);
        texteLcd (e, 6, 51, "LEVEL : BPM  EXIT", 1);
        return;
    }

    const int enJeu = song.cursor.row;
    texteCentreBoite (e, 1, 126, 3,
                      "SONG " + deuxChiffres (choisie) + "/" + deuxChiffres (song.songLength) + "  PLAY " + deuxChiffres (enJeu), 0);

    const bool modeSong = processeur.liveMode.load();
    for (int i = 0; i < kLignesVues && premiereLigneVue + i < song.songLength; ++i)
    {
        const int r = premiereLigneVue + i;
        const int y = 13 + 7 * i;
        const auto texte = texteLigneSong (r);
        // The playing row is inverted only while liveMode is on; its bar starts one pixel above
        // the text, which is drawn over it in shade 0.
        if (modeSong && r == enJeu)
        {
            rectPlein (e, 4, 12 + 7 * i, 122, 7, 2);
            texteAligne (e, 6, y, texte, 0, 6, 120, 0);
        }
        else
        {
            texteLcd (e, 6, y, texte, 2);
        }
        if (r == choisie)
            texteLcd (e, 1, y, ">", 2);
    }

    const int c = juce::jlimit (0, 5, colonneVue);
    const bool ligneMotif = song.rows[(size_t) ligneBornee (choisie)].rowKind (choisie) == LigneSong::kPattern;
    // Column 5 of a pattern row is underlined although it has no range here, because a click on it
    // opens the extra page.
    if (choisie >= premiereLigneVue && choisie < premiereLigneVue + kLignesVues
        && (plageCelluleSong (choisie, c).aPlage() || (c == 5 && ligneMotif)))
        ligneH (e, 6 + 4 * kPremierCaractere[c], 19 + 7 * (choisie - premiereLigneVue), 4 * kCaracteres[c] - 1, 2);
}

//==============================================================================
juce::PopupMenu PlaqueEditor::construitMenuSong (int ligne)
{
    // The limits keep a song between one row and kSongRows: a full table disables inserting and
    // duplicating, a single row cannot be deleted.
    const int n = processeur.song.songLength;
    const int r = ligneBornee (ligne);
    const auto commande = glyphe (kGlypheCommande);
    const auto retour = glyphe (kGlypheRetour);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookPrincipal);
    // The row text already starts with its number, so the part up to the first space is cut off.
    menu.addSectionHeader ("ROW " + deuxChiffres (r) + "  " + texteLigneSong (r).fromFirstOccurrenceOf (" ", false, false));
    ajouteItem (menu, 600, "Insert above", glyphe (kGlypheMaj) + commande + retour, n < kSongRows);
    ajouteItem (menu, 601, "Insert below", commande + retour, n < kSongRows);
    ajouteItem (menu, 602, "Duplicate", commande + "D", n < kSongRows);
    ajouteItem (menu, 603, "Delete", commande + glyphe (kGlypheEfface), n > 1);
    menu.addSeparator();
    ajouteItem (menu, 604, "Play from here", {}, true);
    return menu;
}

void PlaqueEditor::menuSong (int ligne, juce::Point<int> position)
{
    auto menu = construitMenuSong (ligne);
    juce::Component::SafePointer<PlaqueEditor> moi (this);
    montreMenu (menu, juce::PopupMenu::Options().withTargetScreenArea ({ position.x, position.y, 1, 1 }),
                [moi, ligne] (int id) { moi->executeCommande (id, ligne); });
}

//==============================================================================
bool PlaqueEditor::appuiSong (juce::Point<float> plaque, bool droit, juce::Point<int> ecran, int y)
{
    if (songExtra)
    {
        juce::Point<float> lcd;
        // False tells the caller that the press was not on the screen; true means it was used up,
        // even if nothing changed.
        if (! pixelEcranSous (plaque, lcd))
            return false;
        if (droit)
            return true;
        // Zones 0 to 5 are the tracks, 10 is the tempo and 20 leaves the page.
        const int zone = zoneSongExtraSous (plaque);
        if (zone == 20)
        {
            songExtra = false;
            afficheStatut ("EDIT SONG");
        }
        else if (zone >= 0 && zone < kTracksPerMotif)
        {
            basculeMuetLigne (zone);
        }
        else if (zone == 10)
        {
            const auto plage = plageCelluleSong (ligneVue, 5);
            glisseCellule = plage.aPlage();
            ligneGlisse = ligneVue;
            colonneGlisse = 5;
            yGlisse = y;
            valeurGlisse = plage.valeur;
        }
        repaint();
        return true;
    }

    int ligne = -1, colonne = -1;
    if (! celluleSongSous (plaque, ligne, colonne))
        return false;
    // On the screen but not on a row: the press is used up without changing the selection.
    if (ligne < 0)
        return true;

    ligneVue = ligne;
    if (droit)
    {
        deplaceLigneVue (0);
        menuSong (ligne, ecran);
        return true;
    }

    // A press on the row but between cells keeps the current column.
    if (colonne >= 0)
        colonneVue = colonne;
    deplaceLigneVue (0);

    if (colonneVue == 5 && processeur.song.rows[(size_t) ligne].rowKind (ligne) == LigneSong::kPattern)
    {
        songExtra = true;
        afficheStatut ("SONG EXTRA");
        repaint();
        return true;
    }

    const auto plage = plageCelluleSong (ligne, colonneVue);
    // A drag needs a press on an editable cell; row, column, height and value are stored as its
    // fixed starting point.
    glisseCellule = plage.aPlage() && colonne >= 0;
    ligneGlisse = ligne;
    colonneGlisse = colonneVue;
    yGlisse = y;
    valeurGlisse = plage.valeur;
    repaint();
    return true;
}

void PlaqueEditor::glisseSong (int y, bool fin)
{
    if (! glisseCellule)
        return;
    const int pixelsParCran = fin ? 12 : 3;
    // Each move counts from the starting value, so going back to the start restores it. Thirty
    // pixels up add 10 steps, or 2 in fine mode, and metCelluleSong clamps the result.
    metCelluleSong (ligneGlisse, colonneGlisse, valeurGlisse + (yGlisse - y) / pixelsParCran);
}

void PlaqueEditor::moletteSong (juce::Point<float> plaque, float d)
{
    // On the extra page the wheel turns the tempo wherever the pointer is; in the list it needs a
    // cell under it.
    int ligne = ligneVue, colonne = 5;
    if (! songExtra && (! celluleSongSous (plaque, ligne, colonne) || ligne < 0 || colonne < 0))
    {
        cumulMoletteSong = 0.0f;
        return;
    }

    processeur.markEdited (-1.0);
    if (ligne != ligneVue || colonne != colonneVue)
    {
        ligneVue = ligne;
        colonneVue = colonne;
        deplaceLigneVue (0);
        // A remainder gathered on one cell must not spill into the next.
        cumulMoletteSong = 0.0f;
    }

    // Turning back drops the remainder, so the new direction responds without first undoing it.
    if ((d > 0.0f) != (cumulMoletteSong > 0.0f))
        cumulMoletteSong = 0.0f;
    cumulMoletteSong += d;
    // Small movements add up to whole steps: three of 0.4 make 1.2, which moves the cell by 1 and
    // keeps 0.2.
    const int n = (int) cumulMoletteSong;   // toward zero
    cumulMoletteSong -= (float) n;

    if (const auto plage = plageCelluleSong (ligne, colonne); n != 0 && plage.aPlage())
        metCelluleSong (ligne, colonne, plage.valeur + n);
    repaint();
}
} // namespace zanto::ui::plaque
