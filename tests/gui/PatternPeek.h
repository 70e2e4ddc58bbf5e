#pragma once

#include "editor/EditTransactions.h"
#include "processor/ZantoAudioProcessor.h"

#include <cstring>
#include <functional>
#include <memory>

namespace zanto::test
{
/** The newest current pattern, as the sequencer will play it. */
inline std::unique_ptr<Motif> courant (ZantoAudioProcessor& p)
{
    auto m = makeMotif();
    p.sequencer.snapshot (*m);
    return m;
}

/** Byte for byte: padding and unused lock entries included, so a pattern
    put back compares equal only when nothing of it was left changed. */
inline bool memesOctets (const Motif& a, const Motif& b) { return std::memcmp (&a, &b, sizeof (Motif)) == 0; }

/** Sets up the current pattern through the editor's own commit. */
inline void prepare (ZantoAudioProcessor& p, const std::function<void (Motif&)>& edit)
{
    ui::plaque::appliqueEdition (p, edit);
}

/** A step with something in every part a copy must carry: trig, note,
    velocity, two locks, its own transposition, a ratchet. */
inline Pas pasGarni (int note)
{
    Pas s;
    s.trig = true;
    s.note = (uint8_t) note;
    s.velocity = 0.5f;
    s.ratchet = 3;
    s.hasTranspose = true;
    s.transpose = -5;
    setStepLock (s, 3, 40, 0.25f);
    setStepLock (s, 17, kLockNoRef, 0.75f);
    return s;
}
} // namespace zanto::test
