// The PROJECT page: presets (load, save, save as, rename, favourite, new),
// the pattern banks with their hit counts, the six tracks, and the patch list.
#include "project_panel/ProjetZanto.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/PresetLibrary.h"
#include "processor/ZantoAudioProcessor.h"

namespace zanto::ui
{
namespace
{
/** A rectangle cut to what is left above a limit: a column too short for
    its cells squeezes the last ones to nothing (and nothing is drawn there). */
juce::Rectangle<int> auDessusDe (juce::Rectangle<int> r, int limite)
{
    // The top edge is moved up to the limit and the height cut to what is left. With a limit of
    // 100, a cell at y 90 and 30 high keeps 10 px, and one at y 120 becomes y 100 with height 0.
    // Because y never passes the limit, the height cannot turn negative, even when the caller's
    // arithmetic gave a negative one.
    const int y = juce::jmin (r.getY(), limite);
    return { r.getX(), y, juce::jmax (0, r.getWidth()), juce::jlimit (0, juce::jmax (0, limite - y), r.getHeight()) };
}

juce::Rectangle<int> dansColonne (juce::Rectangle<int> r, juce::Rectangle<int> colonne)
{
    return auDessusDe (r, colonne.getBottom());
}

/** A text line drawn only where it fits whole above a limit. */
bool tientAuDessus (int y, int limite) { return y + 22 <= limite; }

/** UP and DOWN at the right end of a column's title row. */
void placeHautBas (juce::Rectangle<int>& haut, juce::Rectangle<int>& bas, int x, int largeur, int y)
{
    // DOWN takes up to 100 px at the right end, then UP up to 80 px, with 8 px between them. In a
    // 300-px column DOWN starts at 200 and UP at 112. In a 60-px column DOWN takes it all and UP
    // gets width 0.
    const int d = juce::jmin (largeur, 100);
    bas = { x + largeur - d, y, d, 24 };
    const int u = largeur - d - juce::jmin (largeur - d, 8);
    haut = { x + u - juce::jmin (u, 80), y, juce::jmin (u, 80), 24 };
}

/** A name as the preset library stores it: trimmed, then the framework's
    legal file name (no " @ # , ; : < > * ^ | ? \ /, at most 128 characters). */
juce::String nomLegal (const juce::String& texte)
{
    return juce::File::createLegalFileName (texte.trim());
}

int compteDeclenchements (const Motif& m)
{
    int n = 0;
    for (const auto& p : m.tracks)
        for (int i = 0; i < clampedLength (p); ++i)   // steps past the track's end never play
            if (p.steps[i].trig)
                ++n;
    return n;
}
} // namespace

//==============================================================================
// Layout

void ProjetZanto::disposePageProjet()
{
    // T is the height zoneContenu takes at the top, and f is what remains below it. f may be
    // negative in a very small window, so the sizes derived from it are clamped at 0 and the
    // columns become empty rather than negative.
    const int cw = zoneContenu.getWidth();
    const int T = zoneContenu.getHeight();
    const int f = juce::jmax (0, getHeight() - 28) - T;

    // Under the tabs: 6 px, the 22-px header line, 8 px; the bottom 40 px
    // hold "close" and its gap.
    const int Y1 = 14 + T + juce::jmin (36, juce::jmax (0, f));
    const int Hc = juce::jmax (0, f - 36 - 40);
    // 28 is the two 14-px gaps between the columns. Columns 1 and 2 get the rounded-down third and
    // column 3 gets what remains: for cw 900 that is 290, 290 and 292.
    const int cW = juce::jmax (0, (cw - 28) / 3);

    const int A = juce::jmin (cw, cW);
    colonneChoix = { 14, Y1, A, Hc };
    int reste = juce::jmax (0, cw - A - 14);
    const int B = juce::jmin (reste, cW);
    colonneContenu = { colonneChoix.getRight() + 14, Y1, B, Hc };
    reste = juce::jmax (0, reste - B - 14);
    colonneSauve = { colonneContenu.getRight() + 14, Y1, reste, Hc };

    const int yBas = Y1 + juce::jmax (0, Hc - 30);
    const int hBas = juce::jmin (30, Hc);

    // Column 1: the preset list.
    {
        const int x1 = colonneChoix.getX();
        placeHautBas (bouton ("presetUp")->zone, bouton ("presetDown")->zone, x1, A, Y1 - 2);
        // The list starts 30 px down, under the title. The 68 px taken off the column are those
        // 30, the 30 of the button row and 8 between list and buttons.
        boitePresets.setBounds (dansColonne ({ x1, Y1 + 30, A, Hc - 68 }, colonneChoix));

        const int tiers = juce::jmax (0, (A - 12) / 3);
        RangeeCellules rangee { x1, yBas, hBas, A };
        bouton ("load")->zone = rangee.prend (tiers, 6);
        bouton ("favori")->zone = rangee.prend (tiers, 6);
        bouton ("new")->zone = rangee.prend (rangee.reste);
    }

    // Column 2: banks, the shown bank's patterns, the tracks.
    {
        const int x2 = colonneContenu.getX();
        // Eight cells share the width, each 4 px narrower than its share to leave a gap. With B at
        // 290 the step is 36 and a cell is 32 wide.
        const int huitieme = B / 8;
        for (int k = 0; k < 8; ++k)
            cellulesBanques[(size_t) k] = dansColonne ({ x2 + k * huitieme, Y1 + 30, huitieme - 4, 28 }, colonneContenu);

        const int yP = Y1 + 66;
        // The first eight patterns fill the left half and the next eight the right half, 14 px
        // apart. Cell 9 lands on the right, in the second row, 26 px below the first.
        const int K = juce::jmax (0, (B - 14) / 2);
        for (int i = 0; i < 16; ++i)
            cellulesMotifs[(size_t) i] = dansColonne ({ i < 8 ? x2 : x2 + K + 14, yP + 26 * (i % 8), K, 23 }, colonneContenu);

        // The eight pattern rows end 205 px under yP. The 77 px from there to the tracks hold the
        // two help lines and the KIT title, which the painting places from pattern cell 7 and
        // track cell 0.
        const int yK = yP + 282;
        for (int t = 0; t < 6; ++t)
            cellulesPistes[(size_t) t] = dansColonne ({ t < 3 ? x2 : x2 + B / 2, yK + 24 * (t % 3), B / 2 - 4, 24 }, colonneContenu);
    }

    // Column 3: the name field, saving, and the patch list.
    {
        const int x3 = colonneSauve.getX();
        const int C = colonneSauve.getWidth();
        zoneChampNom = dansColonne ({ x3, Y1 + 52, C, 30 }, colonneSauve);
        champNom.setBounds (zoneChampNom);

        // Under the field, everything stays above the bottom row.
        const int limite = juce::jmax (zoneChampNom.getBottom(), yBas - 8);
        // The offsets from nB are shared with dessinePageProjet(): the save buttons at 10, rename
        // at 48, the FILE line at 88, the note at 110 and the patch title at 140. Changing one
        // here without its counterpart there can make texts and buttons overlap.
        const int nB = zoneChampNom.getBottom();
        const int s = juce::jmin (C, juce::jmax (0, (C - 8) / 2));
        bouton ("save")->zone = auDessusDe ({ x3, nB + 10, s, 30 }, limite);
        bouton ("saveAs")->zone = auDessusDe ({ x3 + s + 8, nB + 10, C - s - 8, 30 }, limite);
        bouton ("rename")->zone = auDessusDe ({ x3, nB + 48, s, 30 }, limite);

        const int yT = nB + 140;
        juce::Rectangle<int> haut, bas;
        placeHautBas (haut, bas, x3, C, yT - 2);
        bouton ("patchUp")->zone = auDessusDe (haut, limite);
        bouton ("patchDown")->zone = auDessusDe (bas, limite);
        // The height is what lies between the title row and the limit. In a short column it goes
        // negative, and auDessusDe() turns that into 0.
        boiteSons.setBounds (auDessusDe ({ x3, yT + 30, C, limite - (yT + 30) }, limite));

        const int tiers = juce::jmax (0, (C - 16) / 3);
        RangeeCellules rangee { x3, yBas, hBas, C };
        bouton ("saveSound")->zone = rangee.prend (tiers, 8);
        bouton ("playSon")->zone = rangee.prend (tiers, 8);
        bouton ("loadSound")->zone = rangee.prend (rangee.reste);
    }
}

//==============================================================================
// Painting

void ProjetZanto::dessinePageProjet (juce::Graphics& g)
{
    const int cw = zoneContenu.getWidth();
    const int ch = juce::jmax (0, getHeight() - 28);
    const auto& courant = processeur.currentPresetName;
    // Read once, so that the header, the bank cells and the pattern cells of one painting agree
    // even if the pattern changes meanwhile.
    const int motifCourant = processeur.currentPattern.load();

    // Header line: the loaded preset, the playing pattern.
    {
        const int y = 14 + juce::jmin (36, ch);
        const int h = juce::jmax (0, juce::jmin (22, ch - 36));
        const int gauche = 2 * cw / 3;
        g.setColour (couleurTexte);
        g.setFont (policePanneau (16.0f));
        g.drawText ("PRESET  " + (courant.isNotEmpty() ? courant : juce::String ("UNTITLED -- nothing loaded or saved yet")),
                    juce::Rectangle<int> (14, y, gauche, h), juce::Justification::centredLeft, true);
        g.drawText ("PATTERN  " + patternName (motifCourant),
                    juce::Rectangle<int> (14 + gauche, y, cw - gauche, h), juce::Justification::centredRight, true);
    }

    dessineTitre (g, "1  CHOOSE  (" + juce::String (nomsPresets.size()) + ")", colonneChoix);
    dessineTitre (g, "2  CONTENT  -- BANK " + juce::String::charToString ((juce::juce_wchar) ('A' + banqueAffichee)), colonneContenu);
    if (! cellulesPistes[0].isEmpty())
        dessineTitre (g, "KIT  -- 6 TRACKS", cellulesPistes[0].withY (cellulesPistes[0].getY() - 30).withWidth (colonneContenu.getWidth()));
    dessineTitre (g, "3  SAVE", colonneSauve);

    // What goes under the name field stays above column 3's bottom row.
    const int limite3 = boutonParId ("saveSound").getY() - 8;
    const int yT = zoneChampNom.getBottom() + 140;
    if (tientAuDessus (yT, limite3))
        dessineTitre (g, "PATCHES  (" + juce::String (nomsSons.size()) + ")", colonneSauve.withY (yT));

    // Bank cells.
    g.setFont (policePanneau (16.0f));
    for (int k = 0; k < 8; ++k)
    {
        // Being shown wins over holding the playing pattern: the shown bank is filled, and the
        // playing one gets its 2-px frame only while another bank is shown. Pattern 37 belongs to
        // bank 37 / 16 = 2, letter C.
        const auto cellule = cellulesBanques[(size_t) k];
        if (cellule.isEmpty())
            continue;
        const auto lettre = juce::String::charToString ((juce::juce_wchar) ('A' + k));
        if (k == banqueAffichee)
        {
            g.setColour (couleurTexte);
            g.fillRect (cellule);
            g.setColour (couleurFond);
            g.drawText (lettre, cellule.reduced (6, 0), juce::Justification::centred, true);
        }
        else if (k == motifCourant / 16)
        {
            g.setColour (couleurTexte);
            g.drawRect (cellule, 2);
            g.drawText (lettre, cellule, juce::Justification::centred, true);
        }
        else
        {
            g.setColour (couleurAccent);
            g.drawRect (cellule, 1);
            g.drawText (lettre, cellule, juce::Justification::centred, true);
        }
    }

    // Pattern cells of the shown bank; the playing and the queued one filled.
    const int enAttente = processeur.queuedPatternShown.load();
    for (int i = 0; i < 16; ++i)
    {
        // The cell's number among all 128 patterns: cell 5 of bank C is 16 * 2 + 5 = 37. The
        // playing and the queued pattern are compared as such numbers, so no cell is filled while
        // both lie in another bank.
        const int motif = 16 * banqueAffichee + i;
        const auto cellule = cellulesMotifs[(size_t) i];
        if (cellule.isEmpty())
            continue;
        // The count comes from the last compteCoups(), not from the pattern itself. A step edited
        // since then shows only after the next count.
        const int n = coups[(size_t) i];
        const auto texte = texteCelluleMotif (i);
        if (motif == motifCourant || motif == enAttente)
        {
            g.setColour (couleurTexte);
            g.fillRect (cellule);
            g.setColour (couleurFond);
        }
        else
        {
            g.setColour (n > 0 ? couleurTexte : couleurAccent);
            g.drawRect (cellule, 1);
        }
        g.drawText (texte, cellule.reduced (6, 0), juce::Justification::centredLeft, true);
    }

    // Help under the patterns.
    {
        // The help line tells what a click will do under the present setting: a non-zero value
        // means JUMP. If the parameter is not found, the SEQ text is shown.
        const auto* change = processeur.parameters.getRawParameterValue ("pattern_change");
        const bool saut = change != nullptr && (int) change->load() != 0;
        const juce::Rectangle<int> ligne { colonneContenu.getX(), cellulesMotifs[7].getBottom() + 4, colonneContenu.getWidth(), 22 };
        const int bas = colonneContenu.getBottom();
        g.setColour (couleurAccent);
        g.setFont (policePanneau (14.0f));
        if (tientAuDessus (ligne.getY(), bas))
            g.drawText (saut ? "click: the pattern plays at once (JUMP)" : "click: plays at the end of the pattern (SEQ)",
                        ligne, juce::Justification::centredLeft, true);
        if (tientAuDessus (ligne.getY() + 22, bas))
            g.drawText ("-- : empty, yours to fill", ligne.translated (0, 22), juce::Justification::centredLeft, true);
    }

    // Track cells: the machine each chain runs.
    g.setFont (policePanneau (14.0f));
    for (int t = 0; t < 6; ++t)
    {
        const auto cellule = cellulesPistes[(size_t) t];
        if (cellule.isEmpty())
            continue;
        const auto& info = machineInfo (processeur.mixer.chains[(size_t) t].machineIndex.load());
        const auto texte = "T" + juce::String (t + 1) + "  " + info.displayName;
        g.setColour (couleurTexte);
        if (t == piste)
        {
            g.fillRect (cellule);
            g.setColour (couleurFond);
        }
        g.drawText (texte, cellule.reduced (6, 0), juce::Justification::centredLeft, true);
    }

    // Column 3 texts.
    {
        const int x3 = colonneSauve.getX();
        const int C = colonneSauve.getWidth();
        const int nB = zoneChampNom.getBottom();
        g.setColour (couleurAccent);
        g.setFont (policePanneau (16.0f));
        g.drawText ("NAME", juce::Rectangle<int> (x3, zoneChampNom.getY() - 22, 80, 22), juce::Justification::centredLeft, true);
        g.setColour (couleurTexte);
        if (tientAuDessus (nB + 88, limite3))
            g.drawText ("FILE  " + (courant.isNotEmpty() ? courant + ".xml" : juce::String ("NEW -- SAVE AS")),
                        juce::Rectangle<int> (x3, nB + 88, C, 22), juce::Justification::centredLeft, true);
        g.setColour (couleurAccent);
        g.setFont (policePanneau (14.0f));
        if (tientAuDessus (nB + 110, limite3))
            g.drawText ("SAVE WRITES THE WHOLE STATE: kit, 128 patterns, song",
                        juce::Rectangle<int> (x3, nB + 110, C, 22), juce::Justification::centredLeft, true);
    }

    dessineBoutons (g);
}

//==============================================================================
// Mouse targets of the page (after the tabs and the buttons).

void ProjetZanto::cliquePageProjet (juce::Point<int> point)
{
    // The first cell that holds the point takes the click. A cell the layout squeezed to nothing
    // contains no point, so it cannot be hit although its rectangle is still in the array.
    for (int k = 0; k < 8; ++k)
        if (cellulesBanques[(size_t) k].contains (point))
            return choisitBanqueMotifs (k);
    for (int i = 0; i < 16; ++i)
        if (cellulesMotifs[(size_t) i].contains (point))
            return choisitMotif (16 * banqueAffichee + i);   // empty patterns too
    for (int t = 0; t < 6; ++t)
        if (cellulesPistes[(size_t) t].contains (point))
            return choisitPiste (t);
}

//==============================================================================
// The preset list's model

int ProjetZanto::getNumRows() { return nomsPresets.size(); }

void ProjetZanto::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, nomsPresets.size()))
        return;

    const bool courant = nomsPresets[row] == processeur.currentPresetName;
    if (selected)
    {
        g.setColour (couleurTexte);
        g.fillRect (0, 0, width, height);
        g.setColour (couleurFond);
    }
    else
    {
        g.setColour (courant ? couleurTexte : couleurAccent);
    }

    g.setFont (policePanneau (16.0f));
    g.drawText (texteLignePreset (row), juce::Rectangle<int> (6, 0, juce::jmax (0, width - 12), juce::jmax (0, height)),
                juce::Justification::centredLeft, true);
}

// ligne counts from 0 but the text from 1, with the number padded to three places. A favourite
// called Bass on row 4 reads "*   5  Bass", followed by the arrow when it is the current preset.
juce::String ProjetZanto::texteLignePreset (int ligne) const
{
    if (! juce::isPositiveAndBelow (ligne, nomsPresets.size()))
        return {};
    const auto& nom = nomsPresets[ligne];
    return juce::String (isFavourite (nom) ? "* " : "  ") + juce::String (ligne + 1).paddedLeft (' ', 3) + "  " + nom
         + (nom == processeur.currentPresetName ? "   <- current" : "");
}

juce::String ProjetZanto::texteCelluleMotif (int cellule) const
{
    if (! juce::isPositiveAndBelow (cellule, 16))
        return {};
    const int n = coups[(size_t) cellule];
    return patternName (16 * banqueAffichee + cellule).paddedRight (' ', 4)
         + (n < 1 ? juce::String ("--") : juce::String (n) + " HITS");
}

// Unlike a double click, this does not call synchroniseNom(). renommePreset() takes the old name
// from the selected row and the new one from the field, so a name typed before the click must
// survive it.
void ProjetZanto::listBoxItemClicked (int, const juce::MouseEvent&)
{
    // The list selects the row itself; the name field keeps what was typed.
    presetsActifs = true;
    repaint();
}

void ProjetZanto::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // chargePreset() takes no row and loads whatever is selected, so the selection has to be set
    // first.
    boitePresets.selectRow (row);
    synchroniseNom();
    chargePreset();
}

//==============================================================================
// Selection

int ProjetZanto::lignePresetSelectionnee() const
{
    // -1 stands for no usable selection: either none at all, or a row past the end of a list that
    // has become shorter.
    const int r = boitePresets.getSelectedRow();
    return juce::isPositiveAndBelow (r, nomsPresets.size()) ? r : -1;
}

juce::String ProjetZanto::presetSelectionne() const
{
    const int r = lignePresetSelectionnee();
    return r >= 0 ? nomsPresets[r] : juce::String();
}

void ProjetZanto::selectionPreset (int ligne)
{
    // An empty list has no valid row, and the range from 0 to size - 1 would be upside down.
    // Otherwise a row outside the list goes to the nearest end: with 10 presets, 12 selects row 9
    // and -1 selects row 0.
    if (nomsPresets.isEmpty())
        return;
    boitePresets.selectRow (juce::jlimit (0, nomsPresets.size() - 1, ligne));
    synchroniseNom();
}

void ProjetZanto::synchroniseNom()
{
    const int r = lignePresetSelectionnee();
    // The field is rewritten only when the row differs from the one last synchronised, so typed
    // text is not overwritten while the selection stays put. A lost selection is remembered too,
    // but leaves the text alone.
    if (r == lignePresetSynchro)
        return;
    lignePresetSynchro = r;
    if (r >= 0)
        champNom.setText (nomsPresets[r], juce::dontSendNotification);
}

juce::Rectangle<int> ProjetZanto::celluleMotif (int motif) const
{
    if (! juce::isPositiveAndBelow (motif, 128) || motif / 16 != banqueAffichee)
        return {};
    return cellulesMotifs[(size_t) (motif % 16)];
}

juce::Rectangle<int> ProjetZanto::celluleBanque (int banque) const
{
    return juce::isPositiveAndBelow (banque, 8) ? cellulesBanques[(size_t) banque] : juce::Rectangle<int>();
}

juce::Rectangle<int> ProjetZanto::cellulePiste (int t) const
{
    return juce::isPositiveAndBelow (t, 6) ? cellulesPistes[(size_t) t] : juce::Rectangle<int>();
}

//==============================================================================
// Preset actions. Every outcome is a status text; none opens a dialog.

bool ProjetZanto::chargePreset()
{
    const auto nom = presetSelectionne();
    if (nom.isEmpty())
    {
        afficheMessage ("NO PRESET CHOSEN");
        return false;
    }

    // A file that is missing or does not parse leaves the instrument as it was.
    const bool ok = processeur.loadPreset (nom, true);
    afficheMessage (ok ? "LOADED: " + nom : "COULD NOT LOAD: " + nom);
    repaint();
    return ok;
}

bool ProjetZanto::sauvePreset()
{
    // SAVE writes to the current preset, whichever row is selected in the list. With no current
    // preset there is no name to save under, so the name field decides, through sauvePresetSous().
    const auto nom = processeur.currentPresetName;
    if (nom.isEmpty())
        return sauvePresetSous();

    const bool ok = processeur.savePreset (nom);
    afficheMessage (ok ? "SAVED: " + nom : juce::String ("SAVE FAILED"));
    repaint();
    rechargeListes();
    return ok;
}

bool ProjetZanto::sauvePresetSous()
{
    // The name is made legal before it is compared or saved, so the test for a taken name uses the
    // same spelling as the save. A text of blanks only trims to nothing and is refused.
    const auto nom = nomLegal (champNom.getText());
    if (nom.isEmpty())
    {
        afficheMessage ("TYPE A NAME FIRST");
        return false;
    }

    // Saving under the loaded preset's own name overwrites it; any other
    // preset's file is never replaced from here. Names are case-sensitive.
    if (nom != processeur.currentPresetName && listPresets().contains (nom))
    {
        afficheMessage ("NAME TAKEN: " + nom + " -- TYPE ANOTHER NAME");
        return false;
    }

    // A name the file system refuses (too long in bytes) fails here.
    const bool ok = processeur.savePreset (nom);
    afficheMessage (ok ? "SAVED AS: " + nom : juce::String ("SAVE FAILED"));
    repaint();
    // The lists are read again before the lookup, since a new name has no row in nomsPresets until
    // then.
    rechargeListes();
    if (ok && nomsPresets.contains (nom))
        boitePresets.selectRow (nomsPresets.indexOf (nom));
    return ok;
}

bool ProjetZanto::renommePreset()
{
    const auto ancien = presetSelectionne();
    const auto nouveau = nomLegal (champNom.getText());
    if (ancien.isEmpty() || nouveau.isEmpty())
    {
        afficheMessage ("CHOOSE A PRESET, THEN TYPE ITS NEW NAME");
        return false;
    }
    if (ancien == nouveau)
    {
        afficheMessage ("SAME NAME");
        return false;
    }

    // The processor moves the file, carries the favourite mark over and loads
    // the preset from its new file, also when it was not the current one.
    const bool ok = processeur.renamePreset (ancien, nouveau);
    afficheMessage (ok ? "RENAMED: " + nouveau : juce::String ("NAME TAKEN OR RENAME FAILED"));
    repaint();
    // A new name can put the preset on another row, so the selection is found again by name in the
    // reloaded list.
    rechargeListes();
    if (ok && nomsPresets.contains (nouveau))
        boitePresets.selectRow (nomsPresets.indexOf (nouveau));
    return ok;
}

bool ProjetZanto::basculeFavori()
{
    const auto nom = presetSelectionne();
    if (nom.isEmpty())
    {
        afficheMessage ("NO PRESET CHOSEN");
        return false;
    }

    const bool etait = isFavourite (nom);
    setFavourite (nom, ! etait);

    // Favourites sit at the top: the row moves, the selection follows it.
    rechargeListes();
    const int ligne = nomsPresets.indexOf (nom);
    if (ligne >= 0)
        boitePresets.selectRow (ligne);

    afficheMessage (etait ? "NOT A FAVORITE: " + nom : "FAVORITE: " + nom);
    repaint();
    return true;
}

void ProjetZanto::nouveauPreset()
{
    processeur.resetToDefaults();
    boitePresets.deselectAllRows();
    champNom.setText ({}, juce::dontSendNotification);
    // Forgets the last synchronised row. Otherwise choosing that same row again would look
    // unchanged to synchroniseNom() and leave the field empty.
    lignePresetSynchro = -1;
    afficheMessage ("NEW PRESET -- NAME IT, THEN SAVE AS");
    repaint();
}

//==============================================================================
// Patterns

void ProjetZanto::choisitMotif (int motif)
{
    // One host gesture per click, like every other edit from the panels; the
    // processor's timer performs the switch.
    if (auto* selection = processeur.parameters.getParameter ("pattern_select"))
    {
        selection->beginChangeGesture();
        // setValueNotifyingHost() takes a value from 0 to 1, so the clamped pattern number is
        // converted first. The begin and end calls must stay paired around it. currentPattern is
        // not written here, so the repaint below may still show the old pattern as playing.
        selection->setValueNotifyingHost (selection->convertTo0to1 ((float) juce::jlimit (0, 127, motif)));
        selection->endChangeGesture();
    }
    repaint();
}

void ProjetZanto::choisitBanqueMotifs (int banque)
{
    // Changes only which bank the page shows; the playing pattern is left alone. The count must
    // come after the new bank is set, because compteCoups() reads banqueAffichee.
    banqueAffichee = juce::jlimit (0, 7, banque);
    compteCoups();
    resized();
    repaint();
}

void ProjetZanto::compteCoups()
{
    // Refills all 16 counts for the shown bank. Every call is handed the same buffer, *copieMotif,
    // so each pattern is counted before the next one is fetched.
    for (int i = 0; i < 16; ++i)
        coups[(size_t) i] = compteDeclenchements (processeur.getPatternCopy (*copieMotif, 16 * banqueAffichee + i));
}
} // namespace zanto::ui
