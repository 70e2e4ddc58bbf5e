#pragma once

#include "engine/Motif.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace zanto
{
class ZantoAudioProcessor;
}

/*  The editor's pattern edits. The audio thread plays the sequencer's copy
    of the current pattern and the editor never writes into it: every edit
    copies the newest pattern into a heap block, changes the copy and hands
    the whole copy to the sequencer, which swaps it in at its next block.
    Ownership of a Motif moves by pointer exchange; no lock is taken.

    The edits themselves are plain functions on a pattern (namespace
    edition), so they can be checked on patterns of their own; the panel
    commits them with appliqueEdition. Message thread only. */
namespace zanto::ui::plaque
{
/** The steps an edit of "the chosen steps" reaches: every held step when
    steps are held beside the open one, else the open step alone, and none
    when no step is open. */
struct PasChoisis
{
    int ouvert = -1;          // the open step 0..63, -1 none
    uint64_t tenus = 0;       // bit i: step i held
};

/** Calls change (Pas&, step) on each chosen step of a track, in ascending
    order. */
template <typename ChangePas>
void pourPasChoisis (const PasChoisis& choix, Piste& piste, ChangePas&& change)
{
    if (choix.ouvert < 0 || choix.ouvert >= kStepsPerPiste)
        return;

    if (choix.tenus == 0)
    {
        change (piste.steps[choix.ouvert], choix.ouvert);
        return;
    }

    for (int i = 0; i < kStepsPerPiste; ++i)
        if (((choix.tenus >> i) & 1u) != 0)
            change (piste.steps[i], i);
}

namespace detail
{
using ChangeMotif = void (*) (void* edit, Motif& copy);

/** The commit behind appliqueEdition: the processor's own, which every
    pattern edit goes through. */
void commitEdition (ZantoAudioProcessor& processor, ChangeMotif change, void* edit);
} // namespace detail

/** Commits an edit of the current pattern: the newest pattern (the copy
    published and not yet taken, else the one playing) goes into a fresh
    heap copy, edit (Motif&) changes the copy, and the copy is published with
    no note release or voice reset. Starting from the newest published copy
    is what lets several edits within one audio block build on each other.
    When the audio thread took a queued pattern switch meanwhile, the edit is
    made again on the pattern that plays now, so it never writes the
    outgoing pattern over the incoming one. The caller stamps the edit mark
    first. Message thread only. */
template <typename Edit>
void appliqueEdition (ZantoAudioProcessor& processor, Edit&& edit)
{
    using Callable = std::remove_reference_t<Edit>;
    detail::commitEdition (processor,
                           [] (void* e, Motif& copy) { (*static_cast<Callable*> (e)) (copy); },
                           const_cast<void*> (static_cast<const void*> (std::addressof (edit))));
}

/** The four kinds of clipboard target. */
enum class GenreCible
{
    NOTE = 0,
    PAGE = 1,
    TRACK = 2,
    PATTERN = 3
};

//==============================================================================
/*  The edit catalogue. t is a track (clamped to 0..5), s a step; a step
    outside 0..63 changes nothing. Values are written as given unless a clamp
    is named; callers keep them in range. Switching a step on also sets its
    three trigger flags, unless said otherwise. */
namespace edition
{
void restaureMotif (Motif& m, const Motif& sauve);
void metSwing (Motif& m, int swing);
void metVitesseToutes (Motif& m, int code);
void metLongueur (Motif& m, int t, int n);                             // 1..64
void metVitesseOuSens (Motif& m, int t, bool vitesse, int v);

/** which 0: length +delta (1..64); 1: speed delta places along the speed
    order, clamped to its ends; 2: direction +delta (0..3). With allTracks
    the result is copied to all six tracks. */
void decaleReglagePiste (Motif& m, int t, int delta, int which, bool allTracks);

/** The speed codes from slowest to fastest (1/8, 1/4, 1/2, 3/4, 1, 3/2, 2). */
constexpr int kOrdreVitesses[7] = { 6, 0, 1, 4, 2, 5, 3 };

void basculePorteArp (Motif& m, int t, int k);                         // k 0..15
void decaleNoteArp (Motif& m, int t, int k, int delta);                // offsets -24..24

/** rotation != 0: the trigs of steps 0..n-1 rotate by rotation (pulses
    ignored); 0: an even spread of pulses (1..n) over the n steps. Only the
    trigs change; steps from the length on are untouched. */
void euclideOuRotation (Motif& m, int t, int pulses, int rotation);

void basculePas (Motif& m, int t, int s);
void metPas (Motif& m, int t, int s, bool on);
void metNotePas (Motif& m, int t, int s, int note);                    // switches an off step on
void metNoteChoisis (Motif& m, const PasChoisis& c, int t, int note);  // 0..127, switches on
void decaleNoteChoisis (Motif& m, const PasChoisis& c, int t, int delta); // 0..127, trig unchanged

/** v becomes the note's offset from 48 within the step's own 24-note
    window (a sample of the track's bank on a drum track); switches on. */
void metNoteDansFenetre (Motif& m, const PasChoisis& c, int t, int v);

/** which 1 mute, 2 accent, 4 the step's swing flag, anything else slide. */
void basculeDrapeauPas (Motif& m, int t, int s, int which);

/** Toggles one trigger flag (1 amp, 2 filter, else LFO); an off step is
    switched on first with all three flags clear, and a step left with none
    is switched off. */
void basculeDeclencheur (Motif& m, int t, int s, int which);

/** Probability, locks, ratchet, condition, own transposition, micro-timing,
    mute and accent back to their defaults; trig, note, length, velocity,
    trigger flags and slide stay. */
void reinitialiseDetailsPas (Motif& m, int t, int s);

void metAccent (Motif& m, int t, int s, bool on);

// chosen true: every chosen step; false: step s alone.
void metProbabilite (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen);
void metCondition (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen);
void metRatchet (Motif& m, const PasChoisis& c, int t, int s, int v, bool chosen);
void metMuetOuMicro (Motif& m, const PasChoisis& c, int t, int s, bool chosen, bool isMute, bool mute, int micro);

void decaleMicroChoisis (Motif& m, const PasChoisis& c, int t, int delta);  // -23..23

/** Replaces value and reference of the lock with that target, else appends
    one while the step holds fewer than 32. */
void metVerrouChoisis (Motif& m, const PasChoisis& c, int t, int target, float value, int ref);

/** Removes the lock with that target; the last lock takes its place (the
    order of the others is not kept). */
void retireVerrouChoisis (Motif& m, const PasChoisis& c, int t, int target);

/** On every step of the track, removes the first lock with that target;
    the following locks move down (order kept). */
void retireVerrouPiste (Motif& m, int t, int target);

/** No locks and no own transposition. */
void effaceVerrousChoisis (Motif& m, const PasChoisis& c, int t);
void effaceVerrousPiste (Motif& m, int t);
void effaceVerrousPlage (Motif& m, int t, int first, int count);

/** Switches on (trigger flags unchanged) with an own transposition v. */
void metTranspositionChoisis (Motif& m, const PasChoisis& c, int t, int v);
void retireTranspositionChoisis (Motif& m, const PasChoisis& c, int t);

/** NOTE: step s loses its locks and own transposition (its note stays);
    PAGE: the page's 16 steps become default steps; TRACK: the track's 64
    steps do (its own settings stay); PATTERN: nothing here. */
void effaceCible (Motif& m, GenreCible kind, int t, int page, int s);

/** The one description of what a target of each kind holds in a track:
    calls lien (part of the record, part of the track) for each pair the
    kind links. The record is any with `pas`, `page` (16 Pas) and `piste`:
    NOTE links `pas` with step s, PAGE `page` with page 0..3, TRACK `piste`
    with the whole track; a step or page outside the track links nothing,
    and PATTERN nothing here (it goes through the processor's bank). Copy
    walks it one way and paste the other, so no kind is left out of either. */
template <typename Record, typename PisteOuConst, typename Lien>
void pourPartiesCible (GenreCible kind, int page, int s, Record& record, PisteOuConst& piste, Lien&& lien)
{
    switch (kind)
    {
        case GenreCible::NOTE:
            if (s >= 0 && s < kStepsPerPiste)
                lien (record.pas, piste.steps[s]);
            break;
        case GenreCible::PAGE:
            if (page >= 0 && page < kStepsPerPiste / 16)
                for (int i = 0; i < 16; ++i)
                    lien (record.page[i], piste.steps[page * 16 + i]);
            break;
        case GenreCible::TRACK:
            lien (record.piste, piste);
            break;
        case GenreCible::PATTERN:
            break;
    }
}

/** Writes clipboard content (a record as pourPartiesCible reads it) into
    track t: NOTE into step s, PAGE into page 0..3, TRACK over the whole
    track; PATTERN is stored through the processor instead. */
template <typename Presse>
void colleCible (Motif& m, GenreCible kind, int t, int page, int s, const Presse& presse)
{
    auto& piste = m.tracks[std::clamp (t, 0, kTracksPerMotif - 1)];
    pourPartiesCible (kind, page, s, presse, piste, [] (const auto& dansPresse, auto& dansPiste) { dansPiste = dansPresse; });
}
} // namespace edition
} // namespace zanto::ui::plaque
