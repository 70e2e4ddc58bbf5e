/*
 * Changes patterns through plain functions that work on the Motif they are handed, and passes such
 * edits on to the processor to be committed. appliqueEdition wraps the caller's edit as a function
 * pointer plus a void pointer, commitEdition hands both to the processor, and the edit then runs
 * on a copy of the pattern. Since an edit may be run again on another pattern, the functions keep
 * no state between calls and work from their arguments alone. Two editor methods beside them
 * publish the step selection and refresh the displayed pattern.
 */
#include "editor/EditTransactions.h"

#include "editor/PlaqueEditor.h"
#include "processor/PatternLocks.h"
#include "processor/ZantoAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace zanto::ui::plaque
{
namespace detail
{
// edit points at the caller's callable, which may be a temporary that lives only until
// appliqueEdition returns, so the pointer must not be kept beyond this call.
void commitEdition (ZantoAudioProcessor& p, ChangeMotif change, void* edit)
{
    p.commitPatternEdit (change, edit);
}
} // namespace detail

void PlaqueEditor::publieSelectionPas()
{
    // Exchanges, in this order: the MIDI input reads the track first and
    // the mask last.
    processeur.selectedStepTrack.exchange (processeur.uiTrack.load());
    processeur.selectedStep.exchange (pasOuvert);
    // With no step open the mask goes out as 0, even if pasTenus still has bits set.
    processeur.selectedStepMask.exchange (pasOuvert < 0 ? uint64_t (0) : pasTenus);
}

// Takes the same snapshot as the timer tick, for callers that need the displayed pattern up to
// date before the next tick.
void PlaqueEditor::rafraichitMotif()
{
    processeur.sequencer.snapshot (*motifAffiche);
}

namespace edition
{
namespace
{
// A track outside the range is pulled to the nearest one, so -1 edits track 0. Steps are treated
// differently: pasValide rejects them and the edit does nothing.
Piste& piste (Motif& m, int t) { return m.tracks[std::clamp (t, 0, kTracksPerMotif - 1)]; }
bool pasValide (int s) { return s >= 0 && s < kStepsPerPiste; }

// Sets the three trigger flags as well, because a step that was switched off may still carry flags
// cleared earlier by basculeDeclencheur.
void allume (Pas& pas)
{
    pas.trig = true;
    pas.trigAmp = pas.trigFilter = pas.trigLfo = true;
}

uint8_t noteBornee (int note) { return (uint8_t) std::clamp (note, 0, 127); }

/** No locks: the entries go back to the default lock too, so a cleared step
    compares equal to one that never had any. */
void sansVerrous (Pas& pas)
{
    pas.lockCount = 0;
    std::fill (std::begin (pas.locks), std::end (pas.locks), Verrou());
}

void sansVerrousNiTransposition (Pas& pas)
{
    sansVerrous (pas);
    pas.hasTranspose = false;
    pas.transpose = 0;
}

/** The steps a "chosen" edit reaches: the chosen ones, or step s alone. */
template <typename ChangePas>
void surCibles (Motif& m, const PasChoisis& c, int t, int s, bool chosen, ChangePas&& change)
{
    auto& p = piste (m, t);
    // When chosen is true, s is ignored: with no step open nothing changes, and there is no
    // fallback to step s.
    if (chosen)
        pourPasChoisis (c, p, [&] (Pas& pas, int) { change (pas); });
    else if (pasValide (s))
        change (p.steps[s]);
}

// Turns a speed code into its place in the slow-to-fast order, because the codes themselves are
// not sorted by speed. Code 2 is at place 4, so one step faster is place 5, which holds code 5.
int placeVitesse (int code)
{
    for (int i = 0; i < 7; ++i)
        if (kOrdreVitesses[i] == code)
            return i;
    return 0;   // unknown codes sit with the slowest
}
} // namespace

void restaureMotif (Motif& m, const Motif& sauve) { m = sauve; }

void metSwing (Motif& m, int swing) { m.swing = swing; }

void metVitesseToutes (Motif& m, int code)
{
    for (auto& p : m.tracks)
        p.speed = (uint8_t) code;
}

void metLongueur (Motif& m, int t, int n) { piste (m, t).length = std::clamp (n, 1, kStepsPerPiste); }

void metVitesseOuSens (Motif& m, int t, bool vitesse, int v)
{
    auto& p = piste (m, t);
    (vitesse ? p.speed : p.direction) = (uint8_t) v;
}

void decaleReglagePiste (Motif& m, int t, int delta, int which, bool allTracks)
{
    auto& p = piste (m, t);
    switch (which)
    {
        case 0: p.length = std::clamp (clampedLength (p) + delta, 1, kStepsPerPiste); break;
        case 1: p.speed = (uint8_t) kOrdreVitesses[std::clamp (placeVitesse (p.speed) + delta, 0, 6)]; break;
        case 2: p.direction = (uint8_t) std::clamp ((int) p.direction + delta, 0, 3); break;
        // Leaves the function altogether, so an unknown which does not reach the copy below, where
        // the last branch would overwrite every direction.
        default: return;
    }

    if (! allTracks)
        return;
    // The other tracks receive the result, not the delta: with lengths 16 and 32, adding 1 on the
    // first track sets both to 17.
    for (auto& autre : m.tracks)
    {
        if (which == 0) autre.length = p.length;
        else if (which == 1) autre.speed = p.speed;
        else autre.direction = p.direction;
    }
}

void basculePorteArp (Motif& m, int t, int k)
{
    if (k >= 0 && k < kArpSteps)
        piste (m, t).arpGates[k] = ! piste (m, t).arpGates[k];
}

void decaleNoteArp (Motif& m, int t, int k, int delta)
{
    if (k >= 0 && k < kArpSteps)
    {
        auto& offset = piste (m, t).arpOffsets[k];
        offset = (int8_t) std::clamp ((int) offset + delta, -24, 24);
    }
}

void euclideOuRotation (Motif& m, int t, int pulses, int rotation)
{
    auto& p = piste (m, t);
    // n must be at least 1, since both branches below take a remainder by it.
    const int n = clampedLength (p);

    if (rotation != 0)
    {
        // The old trigs are saved first, because rotating in place would read steps that had
        // already been overwritten.
        bool avant[kStepsPerPiste];
        for (int i = 0; i < n; ++i)
            avant[i] = p.steps[i].trig;
        // The remainder is taken twice because % can be negative in C++. With n 16 and rotation 1,
        // step 0 computes -1, then 15, and takes the trig of step 15, so the rhythm moves one step
        // later.
        for (int i = 0; i < n; ++i)
            p.steps[i].trig = avant[((i - rotation) % n + n) % n];
        return;
    }

    const int k = std::clamp (pulses, 1, n);
    // Step i is on when i * k modulo n falls below k, which gives exactly k steps, the first
    // always among them. With n 8 and k 3 the remainders are 0 3 6 1 4 7 2 5, so steps 0, 3 and 6
    // are on.
    for (int i = 0; i < n; ++i)
        p.steps[i].trig = (i * k) % n < k;
}

void basculePas (Motif& m, int t, int s)
{
    if (! pasValide (s))
        return;
    auto& pas = piste (m, t).steps[s];
    // Switching off clears the trig alone; note and locks stay and are there again when the step
    // is switched back on.
    if (pas.trig)
        pas.trig = false;
    else
        allume (pas);
}

void metPas (Motif& m, int t, int s, bool on)
{
    if (! pasValide (s))
        return;
    auto& pas = piste (m, t).steps[s];
    if (on)
        allume (pas);
    else
        pas.trig = false;
}

void metNotePas (Motif& m, int t, int s, int note)
{
    if (! pasValide (s))
        return;
    auto& pas = piste (m, t).steps[s];
    pas.note = noteBornee (note);
    // A step that is already on keeps its trigger flags; calling allume on it would set again
    // those that had been switched off one by one.
    if (! pas.trig)
        allume (pas);
}

void metNoteChoisis (Motif& m, const PasChoisis& c, int t, int note)
{
    pourPasChoisis (c, piste (m, t), [note] (Pas& pas, int) {
        pas.note = noteBornee (note);
        if (! pas.trig)
            allume (pas);
    });
}

void decaleNoteChoisis (Motif& m, const PasChoisis& c, int t, int delta)
{
    // Each note is clamped by itself, so intervals can shrink at the ends: 120 and 125 moved up by
    // 5 become 125 and 127.
    pourPasChoisis (c, piste (m, t), [delta] (Pas& pas, int) { pas.note = noteBornee (pas.note + delta); });
}

void metNoteDansFenetre (Motif& m, const PasChoisis& c, int t, int v)
{
    pourPasChoisis (c, piste (m, t), [v] (Pas& pas, int) {
        // floor keeps notes below 48 in their own window, where integer division would round
        // towards zero. With v 5, note 75 is in window 1 and becomes 77, while note 40 is in
        // window -1 and becomes 29.
        const int fenetre = (int) std::floor ((pas.note - 48) / 24.0);
        pas.note = noteBornee (v + 24 * fenetre + 48);
        if (! pas.trig)
            allume (pas);
    });
}

void basculeDrapeauPas (Motif& m, int t, int s, int which)
{
    if (! pasValide (s))
        return;
    auto& p = piste (m, t);
    auto& pas = p.steps[s];
    switch (which)
    {
        case 1: pas.mute = ! pas.mute; break;
        case 2: pas.accent = ! pas.accent; break;
        // The swing flag is held in the track's swingSteps array, not in the step itself.
        case 4: p.swingSteps[s] = ! p.swingSteps[s]; break;
        default: pas.slide = ! pas.slide; break;
    }
}

void basculeDeclencheur (Motif& m, int t, int s, int which)
{
    if (! pasValide (s))
        return;
    auto& pas = piste (m, t).steps[s];
    if (! pas.trig)
    {
        pas.trig = true;
        // An off step can still hold flags from when it was on. Clearing them first means that the
        // toggle below leaves just the requested one set.
        pas.trigAmp = pas.trigFilter = pas.trigLfo = false;
    }

    auto& drapeau = which == 1 ? pas.trigAmp : which == 2 ? pas.trigFilter : pas.trigLfo;
    drapeau = ! drapeau;

    if (! pas.trigAmp && ! pas.trigFilter && ! pas.trigLfo)
        pas.trig = false;
}

void reinitialiseDetailsPas (Motif& m, int t, int s)
{
    if (! pasValide (s))
        return;
    auto& pas = piste (m, t).steps[s];
    pas.probability = 100;
    sansVerrousNiTransposition (pas);
    pas.ratchet = 1;
    pas.condition = 0;
    pas.micro = 0;
    pas.mute = false;
    pas.accent = false;
}

void metAccent (Motif& m, int t, int s, bool on)
{
    if (pasValide (s))
        piste (m, t).steps[s].accent = on;
}

void metProbabilite (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen)
{
    surCibles (m, c, t, s, chosen, [v] (Pas& pas) { pas.probability = (uint8_t) v; });
}

void metCondition (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen)
{
    surCibles (m, c, t, s, chosen, [v] (Pas& pas) { pas.condition = (uint8_t) v; });
}

void metRatchet (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen)
{
    surCibles (m, c, t, s, chosen, [v] (Pas& pas) { pas.ratchet = (uint8_t) v; });
}

// isMute selects which field is written; the argument for the other field is ignored.
void metMuetOuMicro (Motif& m, const PasChoisis& c, int t, int s, bool chosen, bool isMute, bool mute, int micro)
{
    surCibles (m, c, t, s, chosen, [=] (Pas& pas) {
        if (isMute)
            pas.mute = mute;
        else
            pas.micro = (int8_t) micro;
    });
}

void decaleMicroChoisis (Motif& m, const PasChoisis& c, int t, int delta)
{
    pourPasChoisis (c, piste (m, t), [delta] (Pas& pas, int) {
        pas.micro = (int8_t) std::clamp ((int) pas.micro + delta, -23, 23);
    });
}

void metVerrouChoisis (Motif& m, const PasChoisis& c, int t, int target, float value, int ref)
{
    pourPasChoisis (c, piste (m, t), [=] (Pas& pas, int) {
        setStepLock (pas, (uint8_t) target, (uint8_t) ref, value);
    });
}

void retireVerrouChoisis (Motif& m, const PasChoisis& c, int t, int target)
{
    pourPasChoisis (c, piste (m, t), [target] (Pas& pas, int) { removeStepLock (pas, (uint8_t) target); });
}

void retireVerrouPiste (Motif& m, int t, int target)
{
    for (auto& pas : piste (m, t).steps)
    {
        const int n = clampedLockCount (pas);
        for (int i = 0; i < n; ++i)
        {
            if (pas.locks[i].target != target)
                continue;
            // Moves the later locks down by one and resets the freed slot to the default lock.
            // With four locks and a match at index 1, entries 2 and 3 move to 1 and 2, slot 3 is
            // reset and the count becomes 3.
            std::copy (pas.locks + i + 1, pas.locks + n, pas.locks + i);
            pas.locks[n - 1] = Verrou();
            pas.lockCount = (uint8_t) (n - 1);
            break;
        }
    }
}

void effaceVerrousChoisis (Motif& m, const PasChoisis& c, int t)
{
    pourPasChoisis (c, piste (m, t), [] (Pas& pas, int) { sansVerrousNiTransposition (pas); });
}

void effaceVerrousPiste (Motif& m, int t)
{
    for (auto& pas : piste (m, t).steps)
        sansVerrousNiTransposition (pas);
}

void effaceVerrousPlage (Motif& m, int t, int first, int count)
{
    auto& p = piste (m, t);
    // The end is counted from first as given, not from the clamped start, so first -4 with count 8
    // clears steps 0 to 3.
    for (int s = std::max (first, 0); s < first + count && s < kStepsPerPiste; ++s)
        sansVerrousNiTransposition (p.steps[s]);
}

void metTranspositionChoisis (Motif& m, const PasChoisis& c, int t, int v)
{
    pourPasChoisis (c, piste (m, t), [v] (Pas& pas, int) {
        pas.trig = true;
        pas.hasTranspose = true;
        pas.transpose = (int8_t) v;
    });
}

void retireTranspositionChoisis (Motif& m, const PasChoisis& c, int t)
{
    // The trig is left alone, so a step that metTranspositionChoisis switched on stays on.
    pourPasChoisis (c, piste (m, t), [] (Pas& pas, int) {
        pas.hasTranspose = false;
        pas.transpose = 0;
    });
}

void effaceCible (Motif& m, GenreCible kind, int t, int page, int s)
{
    auto& p = piste (m, t);
    switch (kind)
    {
        case GenreCible::NOTE:
            if (pasValide (s))
                sansVerrousNiTransposition (p.steps[s]);
            break;
        case GenreCible::PAGE:
            // A page past the end does nothing, since its first index already fails the loop test:
            // page 4 would begin at step 64.
            if (page >= 0)
                for (int i = page * 16; i < page * 16 + 16 && i < kStepsPerPiste; ++i)
                    initPas (&p.steps[i], 1);
            break;
        case GenreCible::TRACK:
            initPas (p.steps, kStepsPerPiste);
            break;
        case GenreCible::PATTERN:
            break;
    }
}
} // namespace edition
} // namespace zanto::ui::plaque
