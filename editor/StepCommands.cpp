/*
 * Turns gestures on the panel into changes of steps, step locks and pattern locks. Sets of steps
 * travel as 64-bit masks, one bit per step, so one command serves a single step or a scattered
 * group. The open step and the held mask are editor state that ouvrePas sets together, and the
 * transpose and knob-lock commands for chosen steps give up when no step is open. After a change
 * the commands call rafraichitMotif so that the panel follows the pattern.
 */
#include "editor/PlaqueEditor.h"

#include "engine/ParamSlots.h"
#include "engine/machines/MachineRegistry.h"
#include "processor/RandomRanges.h"
#include "processor/ZantoAudioProcessor.h"

/*  The commands that open steps, clear, randomise and set locks, and the
    pattern-lock items of the menus. Step locks change through pattern
    edits; pattern-level locks and the random draws go through the
    processor, which edits the pattern itself, so those commands stamp the
    edit mark after the call for the undo checkpoint. */
namespace zanto::ui::plaque
{
namespace
{
int pisteCourante (const ZantoAudioProcessor& p) { return juce::jlimit (0, kTracksPerMotif - 1, p.uiTrack.load()); }

// The one is 64 bits wide before the shift, because shifting a plain int by 32 or more is
// undefined. pas must lie in 0 to 63; bit (3) gives 8.
uint64_t bit (int pas) { return uint64_t (1) << pas; }

// Scans upwards, so the lowest set bit wins: bits 4 and 9 give 4. An empty mask gives -1, which
// the callers below rule out before they print the result plus one.
int premierPas (uint64_t pas)
{
    for (int i = 0; i < kStepsPerPiste; ++i)
        if ((pas & bit (i)) != 0)
            return i;
    return -1;
}

int nombreDePas (uint64_t pas) { return juce::countNumberOfBits ((juce::uint64) pas); }
} // namespace

//==============================================================================
void PlaqueEditor::ouvrePas (int pas)
{
    // Only closing an open step stops the audition; moving straight from one step to another
    // leaves it alone.
    if (pas < 0 && pasOuvert >= 0)
        arreteAudition();
    // Any negative number becomes -1, the value for no open step, and a number past the end opens
    // the last step.
    pasOuvert = juce::jlimit (-1, kStepsPerPiste - 1, pas);
    // Opening a step starts the held set afresh with that step alone. Closing empties it, and the
    // random buttons then work on the page or the track again.
    pasTenus = pasOuvert >= 0 ? bit (pasOuvert) : 0;
    publieSelectionPas();
}

// Pages have eight knobs and potard counts from 0, so page 2, knob 3 gives 2 * 8 + 3 = 19. Step
// locks use the same number as their target.
int PlaqueEditor::indexParametrePiste (int potard) const noexcept
{
    return processeur.uiPage.load() * 8 + potard;
}

// The transpose page alone is not enough: a step must be open, and a held bank, the extra song
// view, the arp page and the length mode each take precedence.
bool PlaqueEditor::editionTranspositionPas() const
{
    return processeur.transpPageOn.load() != 0 && pasOuvert >= 0 && banqueTenue < 0 && ! (vueSong && songExtra)
           && processeur.arpPageOn.load() == 0 && ! modeLongueur;
}

void PlaqueEditor::metTranspositionPas (int valeur)
{
    if (pasOuvert < 0)
        return;
    const int t = pisteCourante (processeur);
    // Values outside the range are pulled to its end, so 50 is stored as 36.
    const int v = juce::jlimit (-36, 36, valeur);
    // Track, value and step set are fixed before the edit and captured by value, so the edit works
    // on the choice as it stood at this call.
    const auto choix = pasChoisis();
    appliqueEdition (processeur, [=] (Motif& m) { edition::metTranspositionChoisis (m, choix, t, v); });
    rafraichitMotif();
}

void PlaqueEditor::retireTranspositionPas()
{
    if (pasOuvert < 0)
        return;
    const int t = pisteCourante (processeur);
    const auto choix = pasChoisis();
    appliqueEdition (processeur, [=] (Motif& m) { edition::retireTranspositionChoisis (m, choix, t); });
    rafraichitMotif();
}

//==============================================================================
void PlaqueEditor::effaceVerrousCible (const Control* controle)
{
    // The name decides how far the clearing reaches: a data knob means one parameter on the chosen
    // steps, a track button the whole track, and anything else the pattern, page or step that
    // indexCible reports. A null control gets an empty name and so lands in the last branch.
    const juce::String nom (controle != nullptr ? controle->name : "");
    const int t = pisteCourante (processeur);

    if (nom.startsWith ("data"))
    {
        const int k = nom.getTrailingIntValue();
        if (pasOuvert < 0)
        {
            afficheStatut ("NO STEP");
            return;
        }
        // The transpose page has a lock behind its first knob only; the others do nothing here.
        // This path returns before the shared refresh at the end, since retireTranspositionPas has
        // already done its own.
        if (processeur.transpPageOn.load() != 0)
        {
            if (k == 1)
            {
                retireTranspositionPas();
                afficheStatut ("CLR TRN LK");
            }
            return;
        }
        if (processeur.arpPageOn.load() != 0 || k < 1 || k > 8)
            return;

        // The names count knobs from 1, the targets from 0: data3 on page 1 gives 1 * 8 + 2 = 10,
        // and the status text calls it C.
        const int cible = indexParametrePiste (k - 1);
        const auto choix = pasChoisis();
        appliqueEdition (processeur, [=] (Motif& m) { edition::retireVerrouChoisis (m, choix, t, cible); });
        afficheStatut ("CLR LK " + juce::String::charToString ((juce::juce_wchar) ('A' + k - 1)));
    }
    else if (nom.startsWith ("track"))
    {
        // A name without a number yields 0 and is refused by the range check. The number stays
        // one-based for the text and drops by one for the edit.
        const int n = nom.getTrailingIntValue();
        if (n < 1 || n > kTracksPerMotif)
            return;
        appliqueEdition (processeur, [n] (Motif& m) { edition::effaceVerrousPiste (m, n - 1); });
        afficheStatut ("CLR LK T" + juce::String (n));
    }
    else
    {
        const auto genre = genreCible (controle);
        const int index = indexCible (controle);
        if (index < 0)
        {
            afficheStatut ("NO TARGET");
            return;
        }

        if (genre == GenreCible::PATTERN)
        {
            // The target can be a pattern other than the current one, so it is changed in a copy
            // and stored back under its own index once all tracks are cleared.
            auto motif = makeMotif();
            processeur.getPatternCopy (*motif, index);
            for (int piste = 0; piste < kTracksPerMotif; ++piste)
                edition::effaceVerrousPiste (*motif, piste);
            processeur.storePattern (index, *motif);
            afficheStatut ("CLR LK " + patternName (index));
        }
        else if (genre == GenreCible::PAGE)
        {
            // The last two arguments are first step and count. Page index 2 clears steps 32 to 47
            // and is shown as P3.
            appliqueEdition (processeur, [=] (Motif& m) { edition::effaceVerrousPlage (m, t, index * 16, 16); });
            afficheStatut ("CLR LK P" + juce::String (index + 1));
        }
        else
        {
            appliqueEdition (processeur, [=] (Motif& m) { edition::effaceVerrousPlage (m, t, index, 1); });
            afficheStatut ("CLR LK S" + juce::String (index + 1));
        }
    }

    rafraichitMotif();
    flasheControle (controle, 'x');
    repaint();
}

//==============================================================================
void PlaqueEditor::verrousAleatoires (bool synth, uint64_t pas)
{
    if (pas == 0)
        return;
    // The CLEAR/RANDOM switch of the top bar turns the same command from a draw into a clear;
    // synth chooses between machine and sound parameters.
    const int t = pisteCourante (processeur);
    if (modeEffacement)
        synth ? processeur.clearMachineStepLocks (t, pas) : processeur.clearSoundStepLocks (t, pas);
    else
        synth ? processeur.randomiseMachineLocks (t, pas) : processeur.randomiseSoundLocks (t, pas);
    processeur.markEdited (-1.0);
    rafraichitMotif();

    const int n = nombreDePas (pas);
    // A single step is named, several are counted: bit 4 alone reads S5, three set bits read 3S.
    const juce::String partPas = n == 1 ? "S" + juce::String (premierPas (pas) + 1) + " " : juce::String (n) + "S ";
    afficheStatut (juce::String (modeEffacement ? "CLR LK " : "RND LK ") + partPas + (synth ? "SYN" : "PRM"));
}

void PlaqueEditor::pasAleatoires (bool notes, uint64_t pas)
{
    if (pas == 0)
        return;
    const int t = pisteCourante (processeur);
    // The processor calls take a start and a count, which cannot describe a mask with gaps, so the
    // steps are handled one by one with a count of 1.
    for (int s = 0; s < kStepsPerPiste; ++s)
    {
        if ((pas & bit (s)) == 0)
            continue;
        if (modeEffacement)
            notes ? processeur.resetNotes (t, s, 1) : processeur.clearSteps (t, s, 1);
        else
            notes ? processeur.randomiseNotes (t, s, 1) : processeur.randomiseSteps (t, s, 1);
    }
    processeur.markEdited (-1.0);
    rafraichitMotif();

    const int n = nombreDePas (pas);
    afficheStatut (juce::String (modeEffacement ? "CLR " : "RND ") + (notes ? "NOTE " : "STEP ")
                   + (n == 1 ? "S" + juce::String (premierPas (pas) + 1) : juce::String (n) + "S"));
}

void PlaqueEditor::verrouilleOuAleaPage (bool synth, bool efface)
{
    const int t = pisteCourante (processeur);

    // Locking first makes the random values that follow belong to this
    // pattern only; unlocking puts each parameter's base value back.
    const auto verrouille = [this, efface] (const juce::String& id) {
        // A negative slot means there is nothing to lock for this parameter, and it is passed
        // over.
        const int emplacement = processeur.getParamSlot (id);
        if (emplacement >= 0)
            processeur.setParamLocked (emplacement, ! efface);
    };

    if (synth)
    {
        // The track's machine decides which of the eight knobs on page 0 count as plain; the
        // others are neither locked nor unlocked here.
        const int machine = usableMachineIndex (processeur.machineChoice[(size_t) t].load());
        for (int k = 0; k < 8; ++k)
            if (isPlainMachineKnob (k, machine))
                verrouille (paramId (t, 0, k));
        if (! efface)
            processeur.randomiseMachinePage (t);
    }
    else
    {
        // Page 0 belongs to the machine, so the sound parameters start at page 1.
        for (int page = 1; page <= 3; ++page)
            for (int k = 0; k < 8; ++k)
            {
                // Only the yes or no of getRandomRange matters here: a knob without a random range
                // gets no lock.
                float bas = 0.0f, haut = 0.0f;
                if (getRandomRange (page, k, bas, haut))
                    verrouille (paramId (t, page, k));
            }
        if (! efface)
            processeur.randomiseSoundPages (t);
    }

    processeur.markEdited (-1.0);
    rafraichitMotif();
    metAJourBarre();
    afficheStatut (juce::String (efface ? "CLR PLK " : "RND PLK ") + (synth ? "SYN" : "PRM") + " T" + juce::String (t + 1));
}

//==============================================================================
void PlaqueEditor::transposeDepuisNote (int note)
{
    // Taken before the latch is released, so the release cannot change the scope of this note: f
    // set means the track, otherwise the pattern.
    const bool f = fonctionActive();
    fonctionVerrouillee = false;
    const int v = processeur.setTransposeFromNote (note, f);
    rafraichitMotif();
    afficheStatut ((f ? "T" + juce::String (pisteCourante (processeur) + 1) : juce::String ("PAT")) + " "
                   + (v > 0 ? "+" : "") + juce::String (v));
}

void PlaqueEditor::retourPas()
{
    // The same way back as the panel's EXIT key.
    reinitialiseSortie();
}

//==============================================================================
int PlaqueEditor::emplacementDuControle (const juce::String& nom) const
{
    if (nom.startsWith ("data"))
        return processeur.getKnobParamSlot (nom.getTrailingIntValue() - 1);
    if (nom == "level")
        return processeur.getParamSlot (paramIdLev (pisteCourante (processeur)));
    // A negative slot tells the lock menu and executeVerrouMotif that this control has nothing to
    // lock.
    return -1;
}

void PlaqueEditor::menuEffaceVerrousMotif (juce::PopupMenu& menu, int motif, bool permis) const
{
    // The count does two jobs: it greys the item out at zero and otherwise stands in the text, as
    // in "Clear pattern locks (3)".
    const int c = processeur.countPatternLocks (motif);
    menu.addSeparator();
    menu.addItem (kIdEffaceVerrousMotif, "Clear pattern locks" + (c > 0 ? " (" + juce::String (c) + ")" : juce::String()),
                  permis && c > 0);
}

void PlaqueEditor::menuVerrouMotif (juce::PopupMenu& menu, int emplacement) const
{
    // The slot is checked first, so isParamLocked is never asked about a negative one. With a
    // valid slot exactly one of the lock and clear items below is enabled; without one, both are
    // grey.
    const bool verrouille = emplacement >= 0 && processeur.isParamLocked (emplacement);
    const int motif = processeur.currentPattern.load();
    const int c = processeur.countPatternLocks (motif);

    menu.addSeparator();
    menu.addSectionHeader ("PATTERN " + patternName (motif));

    juce::PopupMenu::Item verrou ("Lock to this pattern");
    verrou.itemID = kIdVerrouMotif;
    verrou.isEnabled = emplacement >= 0 && ! verrouille;
    verrou.isTicked = verrouille;
    verrou.shortcutKeyDescription = juce::String (juce::CharPointer_UTF8 (kGlypheCommande)) + " drag";   // the knob gesture that locks
    menu.addItem (verrou);

    menu.addItem (kIdRetireVerrouMotif, "Clear pattern lock", verrouille);
    menu.addItem (kIdEffaceVerrousMotif, "Clear pattern locks" + (c > 0 ? " (" + juce::String (c) + ")" : juce::String()),
                  c > 0);
}

void PlaqueEditor::executeVerrouMotif (int id, int emplacement)
{
    // Clearing the whole pattern needs no slot, so it must come before the slot check.
    if (id == kIdEffaceVerrousMotif)
    {
        executeCommande (kIdEffaceVerrousMotif, processeur.currentPattern.load());
        return;
    }
    if (emplacement < 0)
        return;
    processeur.markEdited (-1.0);
    // Any id other than kIdVerrouMotif unlocks here, so a new menu item needs its own branch
    // above.
    processeur.setParamLocked (emplacement, id == kIdVerrouMotif);
    rafraichitMotif();
    afficheStatut (id == kIdVerrouMotif ? "+PLK" : "-PLK");
    repaint();
}
} // namespace zanto::ui::plaque
