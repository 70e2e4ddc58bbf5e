#pragma once

#include "Motif.h"

#include <cstdint>

namespace zanto
{

/** One event of an audio block, as the sequencer leaves it for the processor:
    a step note-on, a note-off or an arpeggiator clock tick of one track.

    The events of a block live in the Sequencer's event buffer until the next
    Sequencer::process; `step` points into the pattern copy that produced the
    note and stays valid for exactly that long. Audio thread only. The member
    defaults are the default event that fills a freshly sized buffer. */
struct StepEvent
{
    int32_t sampleOffset = 0;    // sample of the block, 0..n-1
    int32_t track = 0;           // 0..5
    bool noteOff = false;
    int32_t note = 60;           // MIDI note before transposition; 60 for an arpeggiator tick
    float velocity = 0.0f;       // step notes: 0..1, times 0.85 per ratchet repeat; else 0
    int32_t stepIndex = 0;       // 0..63 for step notes, -1 for note-offs and ticks
    const Pas* step = nullptr;   // the triggering step, null for note-offs and ticks
    bool holdable = false;       // note-offs: true when LEN ran out, false when cut short
    bool arpTick = false;
};

} // namespace zanto
