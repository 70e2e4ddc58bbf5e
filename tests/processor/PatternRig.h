#pragma once

#include "ProcessorRig.h"

#include <vector>

namespace zanto::test
{

/** Every step of track 0 plays `note` (16 steps, 96000 samples a loop at
    120 BPM and 48 kHz). */
inline void fillTrack0 (Motif& m, int note)
{
    for (int s = 0; s < 16; ++s)
    {
        m.tracks[0].steps[s].trig = true;
        m.tracks[0].steps[s].note = (uint8_t) note;
    }
}

/** One step event of a rendered block, at its absolute sample position. */
struct LoggedStep
{
    int64_t at = 0;
    int track = 0;
    int note = 0;
};

/** The newest pattern of the processor's sequencer (pending, else playing),
    in a heap copy that lives as long as the returned pointer. */
inline std::unique_ptr<Motif> latestPattern (ZantoAudioProcessor& p)
{
    auto copy = makeMotif();
    p.sequencer.snapshot (*copy);
    return copy;
}

/** Renders blocks until numSamples more have been rendered, calling the
    processor's timer every timerEvery blocks (0: never), and appends every
    step note-on of those blocks to log. */
inline void renderLogged (ProcessorRig& rig, int64_t numSamples, std::vector<LoggedStep>& log, int timerEvery = 0)
{
    int blocks = 0;

    for (int64_t done = 0; done < numSamples; done += rig.blockSize)
    {
        const int64_t start = rig.samplesRendered;
        rig.processBlock();
        const auto& seq = rig.processor->sequencer;

        for (int i = 0; i < seq.eventCount; ++i)
        {
            const auto& e = seq.events[(size_t) i];

            if (! e.noteOff && ! e.arpTick)
                log.push_back ({ start + e.sampleOffset, e.track, e.note });
        }

        if (timerEvery > 0 && ++blocks % timerEvery == 0)
            rig.processor->timerCallback();
    }
}

/** The first logged note-on of that note on that track, -1 when none. */
inline int64_t firstNoteAt (const std::vector<LoggedStep>& log, int track, int note)
{
    for (const auto& e : log)
        if (e.track == track && e.note == note)
            return e.at;

    return -1;
}

} // namespace zanto::test
