#pragma once

#include "editor/EditTransactions.h"
#include "engine/Motif.h"

#include <array>
#include <memory>

namespace zanto
{
class ZantoAudioProcessor;
}

/*  The panel's clipboard for pattern material and the state a clear or a
    paste saved, so that a second clear of the same target can put it back.
    Whole patterns and tracks are large (a Motif is about 110 KB), so both
    records keep them in heap blocks of their own and stay small themselves:
    moving or swapping a record never copies a pattern. Message thread only. */
namespace zanto::ui::plaque
{
constexpr int kReglagesPiste = 56;        // a track's page knobs: 7 pages of 8, page-major
using ValeursPiste = std::array<float, kReglagesPiste>;

/** The words of the four kinds in status texts: "NOTE", "PAGE", "TRACK", "PATTERN". */
const char* nomGenre (GenreCible genre) noexcept;

/** What was copied, of one kind. */
struct PressePapiers
{
    bool plein = false;                   // something was copied
    GenreCible genre = GenreCible::NOTE;
    Pas pas;                              // NOTE
    std::array<Pas, 16> page;             // PAGE, in step order
    std::unique_ptr<Piste> piste = std::make_unique<Piste>();   // TRACK: the whole track
    std::unique_ptr<Motif> motif = makeMotif();                 // PATTERN
    ValeursPiste reglages {};             // TRACK: its page-knob values (0..1)
    int machine = 0;                      // TRACK: its machine choice
};

/** What a clear or a paste destroyed. */
struct SauvegardeEffacement
{
    bool valide = false;                  // a saved state exists
    bool parCollage = true;               // saved by a paste: a clear after it clears again
    GenreCible genre = GenreCible::NOTE;
    int index = -1;                       // the target it was saved for
    std::unique_ptr<Motif> motif = makeMotif();   // the current pattern, or the PATTERN target, before
    ValeursPiste reglages {};             // TRACK: the knob values before
    int machine = 0;                      // TRACK: the machine before
    bool aReglages = false;               // reglages and machine hold a TRACK's sound
};

/** A track's 56 page-knob parameters as normalised values (0 where a knob
    has no parameter) and its machine choice index. */
void lireReglagesPiste (ZantoAudioProcessor& processeur, int piste, ValeursPiste& valeurs, int& machine);

/** Writes them back, machine first. The processor is told the machine came
    with its knob values, so its timer does not reset the knobs to the new
    machine's defaults afterwards. */
void ecritReglagesPiste (ZantoAudioProcessor& processeur, int piste, const ValeursPiste& valeurs, int machine);
} // namespace zanto::ui::plaque
