/*
 * Carries out what was chosen in a menu and keeps the song rows, the row view and the play
 * position in step with it. A choice enters at resultatMenuContexte, which starts a learn or
 * passes the id to executeCommande; there the current track, the step and the chosen steps are
 * worked out first, then one branch of a chain of id ranges acts on them. Step and track edits go
 * through edite, which refreshes the panel's pattern before the status text is built. Song edits
 * renumber jump targets and the cursor, then deplaceLigneVue brings the selection back into range.
 */
#include "editor/LcdTexts.h"
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/PatternCodes.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/ZantoAudioProcessor.h"

/*  The editor's menus hand back bare item ids; executeCommande turns an id
    and one argument into an action and a status text. The id space is
    shared by every editor menu (see the table below, by range). Pattern
    edits go through appliqueEdition; the panel copy of the pattern follows
    right after, so the plate shows the change at once. */
namespace zanto::ui::plaque
{
namespace
{
// The item's position is its id less 800, so 803 sets 66. ContextMenu.cpp has its own copy of this
// table and the next; the copies must keep the same values in the same order, or an item would set
// another value than it shows.
constexpr int kProbabilites[] = { 100, 90, 75, 66, 50, 33, 25, 10 };   // ids 800..807
constexpr int kRatchets[] = { 1, 2, 3, 4, 6, 8 };                      // ids 1100..1105
constexpr int kTranspositions[] = { -12, -1, 1, 12 };                  // ids 1300..1303
constexpr int kMicroZero = 1352;                                       // ids 1340..1364: micro-timing -12..12
constexpr int kLignesVues = 7;                                         // song rows the LCD shows

int pisteCourante (const ZantoAudioProcessor& p) { return juce::jlimit (0, kTracksPerMotif - 1, p.uiTrack.load()); }

bool dans (int id, int premier, int dernier) { return id >= premier && id <= dernier; }

juce::String formeEcran7 (const juce::String& nom) { return texteAfficheable (nom).substring (0, 7); }
} // namespace

//==============================================================================
void PlaqueEditor::resultatMenuContexte (int id, int index, const Control* controle)
{
    // The learn commands need the control's name, which executeCommande does not receive, so they
    // are handled before it and have no branch there.
    if (dans (id, 900, 903))
    {
        if (controle != nullptr)
            executeApprentissage (id, controle->name);
        return;
    }

    // Cleared before the command runs, so a true left by an earlier one cannot flash this control.
    resultatPresse = false;
    executeCommande (id, index);

    // A clipboard command that acted flashes its control: a copy red, a
    // paste or a duplicate green, a clear white.
    if (dans (id, 1, 99) && resultatPresse)
    {
        static constexpr char lettres[] = { 'c', 'v', 'v', 'x' };
        flasheControle (controle, lettres[(id - 1) % 4]);
    }
}

// What b means depends on the id: a step, a song row, a pattern or a clipboard target, with a
// negative value for none. The track comes from uiTrack at the time of the call. The first range
// that holds the id wins, so a new id must lie outside the ranges tested before it.
void PlaqueEditor::executeCommande (int id, int b)
{
    if (id <= 0)
        return;

    processeur.markEdited (-1.0);
    auto& p = processeur;
    const int t = pisteCourante (p);

    // The step b, when it is one of the chosen steps, takes all of them with it.
    const bool pasValide = b >= 0 && b < kStepsPerPiste;
    // pasValide is tested first because it keeps the shift count from being negative. With step 4
    // open and bits 4, 5 and 6 set in pasTenus, b = 5 counts as chosen and b = 9 does not; with no
    // step open, nothing does.
    const bool choisi = pasValide && pasOuvert >= 0 && (b == pasOuvert || ((pasTenus >> b) & 1u) != 0);
    const int nombreChoisis = choisi ? nombrePasEdites() : 1;
    const bool plusieurs = choisi && nombreChoisis > 1;
    const auto choix = pasChoisis();
    const juce::String etiquettePas = plusieurs ? juce::String (nombreChoisis) + " STEPS " : "STEP " + juce::String (b + 1) + " ";

    const auto edite = [this] (auto&& edit) {
        appliqueEdition (processeur, edit);
        rafraichitMotif();
    };
    // Takes a fresh copy of the whole pattern, on the heap because of its size, and returns one
    // step by value. b indexes the steps directly, so callers check pasValide first.
    const auto lirePas = [this, t, b] {
        auto courant = makeMotif();
        processeur.sequencer.snapshot (*courant);
        return courant->tracks[t].steps[b];
    };

    if (id == kIdEffaceVerrousMotif)
    {
        const int motif = b < 0 ? p.currentPattern.load() : b;
        const int c = p.clearPatternLocks (motif);
        rafraichitMotif();
        afficheStatut (c < 1 ? juce::String ("NO PLK") : "CLR PLK " + patternName (motif));
    }
    else if (id == 320)
    {
        effaceVerrousCible (controleMenu);
    }
    else if (dans (id, 600, 604))
    {
        if (! vueSong)
            return repaint();

        auto& song = p.song;
        const int n = song.songLength;
        // Brings the row into 0 .. n - 1: with 5 rows, b = 9 gives 4. An empty song gives 0.
        const int r = b < 0 ? 0 : juce::jmin (b, juce::jmax (n - 1, 0));

        if (id == 603)
        {
            if (n > 1)
            {
                supprimeLigneSong (r);
                // Selects the row that moved up into the gap. After the last of 4 rows is deleted
                // this is 3, one too far, and deplaceLigneVue below brings it to 2.
                ligneVue = r;
                afficheStatut ("DEL ROW");
            }
            else
            {
                afficheStatut ("LAST ROW");
            }
        }
        else if (id == 604)
        {
            // Plays from the row: the cursor starts afresh there; the
            // processor's next tick switches to what the row plays.
            ligneVue = r;
            SongCursor depart;
            depart.row = r;
            song.cursor = depart;
            p.songChanged.store (true);
            afficheStatut ("PLAY " + juce::String (r));
        }
        else if (n >= kSongRows)
        {
            afficheStatut ("SONG FULL");
        }
        else if (id == 600 || id == 601)
        {
            const int k = id == 600 ? r : r + 1;
            insereLigneSong (k, LigneSong());
            ligneVue = k;
            afficheStatut ("ROW +");
        }
        else
        {
            // A control row keeps pointing at the same row, and one that
            // pointed at itself points at its copy.
            auto copie = song.rows[(size_t) r];
            if (copie.pattern == -1)
            {
                const int g = copie.target;
                // insereLigneSong renumbers the rows already in the song but not the one handed to
                // it, so the copy is adjusted here. With r = 3, target 3 becomes 4 (the copy
                // itself), 5 becomes 6 because that row moves down, and 2 stays 2.
                copie.target = (uint8_t) juce::jmin (kSongRows - 1, g == r ? r + 1 : (r < g ? g + 1 : g));
            }
            insereLigneSong (r + 1, copie);
            ligneVue = r + 1;
            afficheStatut ("DUP ROW");
        }
        deplaceLigneVue (0);
    }
    else if (dans (id, 1, 16))
    {
        // Four ids for each kind, in the order copy, paste, duplicate, clear. Id 10 gives 9 / 4 =
        // 2 for the kind and 9 % 4 = 1, a paste.
        const auto genre = (GenreCible) ((id - 1) / 4);
        switch ((id - 1) % 4)
        {
            case 0:  copie (genre, b); break;
            case 1:  colle (genre, b); break;
            case 2:  duplique (genre, b); break;
            default: efface (genre, b); break;
        }
    }
    else if (id == 100)
    {
        p.armMidiLearn (t + 10);
        afficheStatut ("LEARN MUTE " + juce::String (t + 1) + " ?");
    }
    else if (id == 101)
    {
        p.clearMidiLearn (t + 10);
        afficheStatut ("MUTE UNLINKED");
    }
    else if (id == 102)
    {
        if (! pasValide)
            return repaint();
        const bool accent = ! lirePas().accent;
        edite ([=] (Motif& m) { edition::metAccent (m, t, b, accent); });
        afficheStatut ("STEP " + juce::String (b + 1) + (accent ? " ACCENT" : " NORMAL"));
    }
    else if (id == 103 || id == 104)
    {
        if (! pasValide)
            return repaint();
        const uint64_t seul = uint64_t (1) << b;
        // One bit for each step to treat. A chosen b takes the whole of pasTenus, or the open step
        // when no bit is set there; a b outside the choice takes its own bit alone, so b = 5 gives
        // 32.
        verrousAleatoires (id == 103, choisi ? (pasTenus != 0 ? pasTenus : uint64_t (1) << pasOuvert) : seul);
    }
    else if (dans (id, kIdMenuMachine, kIdMenuMachine + 31))
    {
        const int index = id - kIdMenuMachine;
        if (auto* machine = p.parameters.getParameter (trackMachineId (t)))
            machine->setValueNotifyingHost (machine->convertTo0to1 ((float) index));
        afficheStatut ("MACHINE " + machineInfo (juce::jlimit (0, machineCount() - 1, index)).displayName);
    }
    else if (dans (id, 300, 303))
    {
        const int page = id - 300;
        if (page < nombrePages())
            choisitPageVue (page);
        else
            ajoutePages (page);
    }
    else if (id == 310)
    {
        // The count before the cut, kept for the status text. With 4 pages w is 3, pageVue is
        // limited to 2 (the third page) and the text reads "-PAGE 4 3/3".
        const int n = nombrePages();
        const int w = juce::jmax (n - 1, 1);
        p.shortenPatternBars (w);
        rafraichitMotif();
        pageVue = juce::jmin (pageVue, n > 2 ? n - 2 : 0);
        afficheStatut ("-PAGE " + juce::String (n > 2 ? n : 2) + " " + juce::String (w) + "/" + juce::String (w));
    }
    else if (id == 330)
    {
        const bool muet = p.mixer.trackMuted[(size_t) t].load() == 0;
        p.setTrackMute (t, muet);
        rafraichitMotif();
        afficheStatut ("TRK " + juce::String (t + 1) + (muet ? " MUTE" : " ON"));
    }
    else if (dans (id, 500, 503))
    {
        const juce::String n (t + 1);
        if (id == 500)      { p.setTrackOutput (t, 0); afficheStatut ("T" + n + " MAIN"); }
        else if (id == 501) { p.setTrackOutput (t, 1); afficheStatut ("T" + n + " OUT" + n); }
        else
        {
            for (int piste = 0; piste < kTracksPerMotif; ++piste)
                p.setTrackOutput (piste, id == 502 ? 1 : 0);
            afficheStatut (id == 502 ? "ALL OUTS" : "ALL MAIN");
        }
    }
    else if (dans (id, 520, 526))
    {
        const int source = id - 520;
        p.setTrackSource (t, source);
        afficheStatut ("T" + juce::String (t + 1) + " IN " + (source == 0 ? juce::String ("PREV") : "T" + juce::String (source)));
    }
    else if (id == 530)
    {
        if (b >= 0 && clavierPasLibre())
            ouvrePas (b);
        entreModeSample();
    }
    else if (id == 540)
    {
        promptAndSaveSound (t);
    }
    else if (id == 541)
    {
        ouvreNavigateurSons();
    }
    else if (id == 712)
    {
        const bool verrouille = ! p.isMachineLocked (t);
        p.setMachineLocked (t, verrouille);
        rafraichitMotif();
        afficheStatut (verrouille ? "+PLK MACH" : "-PLK MACH");
    }
    else if (dans (id, 800, 807))
    {
        if (! pasValide)
            return repaint();
        const int v = kProbabilites[id - 800];
        edite ([=] (Motif& m) { edition::metProbabilite (m, choix, t, b, v, choisi); });
        afficheStatut (etiquettePas + juce::String (v) + "%");
    }
    else if (dans (id, 1001, 1016) || id == 1020 || id == 1021)
    {
        // Both tools share one edit, and rotation tells them apart: id 1005 gives 5 hits with
        // rotation 0, id 1020 gives rotation -1.
        const int rotation = id == 1020 ? -1 : id == 1021 ? 1 : 0;
        const int pulsations = id - 1000;
        edite ([=] (Motif& m) { edition::euclideOuRotation (m, t, pulsations, rotation); });
        if (rotation != 0)
        {
            afficheStatut (rotation < 0 ? "ROTATE <" : "ROTATE >");
        }
        else
        {
            // Counted from the panel's copy, which edite has just refreshed, so the text tells the
            // hits the track now has within its length rather than the number asked for.
            const auto& piste = motifAffiche->tracks[t];
            const int longueur = clampedLength (piste);
            int coups = 0;
            for (int s = 0; s < longueur; ++s)
                coups += piste.steps[s].trig ? 1 : 0;
            afficheStatut ("EUCLID " + juce::String (coups) + "/" + juce::String (longueur));
        }
    }
    else if (dans (id, 1100, 1105))
    {
        if (! pasValide)
            return repaint();
        const int r = kRatchets[id - 1100];
        edite ([=] (Motif& m) { edition::metRatchet (m, choix, t, b, r, choisi); });
        afficheStatut (etiquettePas + (r < 2 ? juce::String ("NO RTRG") : "x" + juce::String (r)));
    }
    else if (dans (id, 1200, 1215))
    {
        if (! pasValide)
            return repaint();
        const int condition = id - 1200;
        edite ([=] (Motif& m) { edition::metCondition (m, choix, t, b, condition, choisi); });
        afficheStatut ((plusieurs ? juce::String (nombreChoisis) + "S " : "S" + juce::String (b + 1) + " ")
                       + conditionName (condition));
    }
    else if (dans (id, 1300, 1303))
    {
        // This call changes the patterns outside edite and hands back the status text itself, so
        // the panel's copy is refreshed separately afterwards.
        afficheStatut (p.transposeTrackAllPatterns (t, kTranspositions[id - 1300]));
        rafraichitMotif();
    }
    else if (dans (id, 1310, 1316))
    {
        const int code = id - 1310;
        edite ([=] (Motif& m) { edition::metVitesseOuSens (m, t, true, code); });
        afficheStatut ("T" + juce::String (t + 1) + " " + speedCodeName (code));
    }
    else if (dans (id, 1320, 1323))
    {
        const int sens = id - 1320;
        edite ([=] (Motif& m) { edition::metVitesseOuSens (m, t, false, sens); });
        afficheStatut ("T" + juce::String (t + 1) + " " + directionName (sens));
    }
    else if (id == 1330)
    {
        if (! pasValide)
            return repaint();
        // Read from step b alone. One value goes to the edit for the whole choice, rather than a
        // flip for each step.
        const bool muet = ! lirePas().mute;
        edite ([=] (Motif& m) { edition::metMuetOuMicro (m, choix, t, b, choisi, true, muet, 0); });
        afficheStatut ("STEP " + juce::String (b + 1) + (muet ? " MUTED" : " UNMUTED"));
    }
    else if (dans (id, 1340, 1364))
    {
        if (! pasValide)
            return repaint();
        const int micro = id - kMicroZero;
        edite ([=] (Motif& m) { edition::metMuetOuMicro (m, choix, t, b, choisi, false, false, micro); });
        afficheStatut ("STEP " + juce::String (b + 1) + " MICRO " + juce::String (micro));
    }
    else if (dans (id, 1400, 1406))
    {
        const int code = id - 1400;
        edite ([=] (Motif& m) { edition::metVitesseToutes (m, code); });
        afficheStatut (juce::String ("ALL TRACKS ") + speedCodeName (code));
    }
    else if (dans (id, 2000, 2999))
    {
        // The list is read again here, so k is checked against its present size: a file deleted
        // while the menu was open can leave k past the end.
        const auto sons = listSounds();
        const int k = id - 2000;
        if (k < sons.size() && p.loadSound (t, sons[k]))
            afficheStatut ("SND " + formeEcran7 (sons[k]));
    }
    else if (dans (id, 20000, 29999) || dans (id, 30000, 39999))
    {
        // The rest of the id is a position in the list that menuSon filled: 20007 is
        // sonsDePresets[7], 30007 is sonsUsine[7].
        const bool usine = id >= 30000;
        const auto& liste = usine ? sonsUsine : sonsDePresets;
        const size_t k = (size_t) (id - (usine ? 30000 : 20000));
        if (k < liste.size() && p.applyCatalogueSound (t, liste[k]))
            afficheStatut ("SND " + formeEcran7 (usine ? liste[k].label : liste[k].preset));
    }

    repaint();
}

//==============================================================================
// The song rows.

void PlaqueEditor::deplaceLigneVue (int delta)
{
    const int n = processeur.song.songLength;
    int c = ligneVue + delta;
    c = c < 0 ? 0 : juce::jmin (c, juce::jmax (n - 1, 0));
    ligneVue = c;

    // The selected row stays among the shown rows, and no empty row shows
    // below the song's end when that can be avoided.
    int f = premiereLigneVue;
    // With 7 shown rows, c = 10 and f = 2 scrolls to 4, so that rows 4 to 10 show. Otherwise f can
    // only go down: with 20 rows, c = 18 and f = 15 give 13, which shows 13 to 19. A song shorter
    // than 7 rows gives 0.
    if (f < c - (kLignesVues - 1))
        f = c - (kLignesVues - 1);
    else
        f = juce::jmin (f, juce::jmax (0, juce::jmin (c, n - kLignesVues)));
    premiereLigneVue = f;
}

// Opens a gap at index, or at the end when index lies past it, and puts ligne there. The new row's
// own target is stored as given, so the caller sets it for the numbering after the insertion. A
// full song keeps its rows, but the change is still signalled.
void PlaqueEditor::insereLigneSong (int index, const LigneSong& ligne)
{
    auto& song = processeur.song;
    const int n = song.songLength;
    if (n < kSongRows)
    {
        const int k = juce::jlimit (0, n, index);
        for (int i = 0; i < n; ++i)
        {
            auto& r = song.rows[(size_t) i];
            // A target at or after the gap follows its row: with k = 2, target 2 becomes 3 and
            // target 1 stays. The cap keeps it a valid row number.
            if (r.pattern == -1 && r.target >= k)
                r.target = (uint8_t) juce::jmin (kSongRows - 1, r.target + 1);
        }
        // From the end backwards, so that no row is overwritten before it has been copied.
        for (int i = n; i > k; --i)
            song.rows[(size_t) i] = song.rows[(size_t) (i - 1)];
        song.rows[(size_t) k] = ligne;
        song.songLength = n + 1;

        // The play position stays on the row it was playing.
        auto& curseur = song.cursor;
        if (curseur.row >= k)
            ++curseur.row;
        for (int i = 0; i < curseur.depth; ++i)
            if (curseur.loopRows[i] >= k)
                ++curseur.loopRows[i];
    }
    processeur.songChanged.store (true);
    deplaceLigneVue (0);
}

void PlaqueEditor::supprimeLigneSong (int index)
{
    auto& song = processeur.song;
    const int n = song.songLength;
    if (n >= 2 && index >= 0 && index < n)
    {
        for (int i = index; i < n - 1; ++i)
            song.rows[(size_t) i] = song.rows[(size_t) (i + 1)];
        song.rows[(size_t) (n - 1)] = LigneSong();
        song.songLength = n - 1;

        for (int i = 0; i < song.songLength; ++i)
        {
            auto& r = song.rows[(size_t) i];
            if (r.pattern != -1)
                continue;
            // With 5 rows and index = 2, target 4 becomes 3, while target 2 stays and now means
            // the row that took its place. Deleting the last row, 4, leaves a target of 4 past the
            // end, and the limit below makes it 3.
            if (index < r.target)
                r.target = (uint8_t) (r.target - 1);
            r.target = (uint8_t) juce::jmin ((int) r.target, song.songLength - 1);
        }

        // The play position stays on its row; when that row is the one
        // deleted, the row that took its place plays from the next boundary
        // (a count of -1), so a removed row never plays again. Open loops
        // whose LOOP row went are closed.
        auto& curseur = song.cursor;
        if (index < curseur.row)
            --curseur.row;
        else if (index == curseur.row)
            curseur.repeatsLeft = -1;
        for (int i = 0; i < curseur.depth; ++i)
        {
            if (curseur.loopRows[i] == index)
            {
                // The entries after this one are loops opened inside it, so they close with it:
                // with loopRows 1, 4, 6 and row 4 deleted, depth becomes 1.
                curseur.depth = i;
                break;
            }
            if (curseur.loopRows[i] > index)
                --curseur.loopRows[i];
        }
    }
    processeur.songChanged.store (true);
    deplaceLigneVue (0);
}

void PlaqueEditor::ligneAuCurseur (bool insere)
{
    if (insere)
        insereLigneSong (ligneVue, LigneSong());
    else
        supprimeLigneSong (ligneVue);
}

//==============================================================================
void PlaqueEditor::ajoutePages (int page)
{
    const int p = juce::jlimit (0, 3, page);
    // Taken before the pattern grows, to tell one new page from several: going from 1 page to p =
    // 2 reads "+PAGES 2-3", while from 2 pages the text starts with "+PAGE 3/".
    const int avant = nombrePages();
    processeur.extendPatternBars (p);
    rafraichitMotif();
    const int pages = nombrePages();
    pageVue = juce::jlimit (0, pages - 1, p);
    afficheStatut (avant < p ? "+PAGES " + juce::String (avant + 1) + "-" + juce::String (p + 1)
                             : "+PAGE " + juce::String (p + 1) + "/" + juce::String (pages));
}
} // namespace zanto::ui::plaque
