#include "Motif.h"

#include <new>

namespace zanto
{

// Records are rebuilt in place: value-initialising placement new runs the
// member defaults without a default-built temporary on the caller's stack.
// The records are trivially destructible, so nothing needs ending first.

void initPas (Pas* steps, int count) noexcept
{
    if (steps == nullptr)
        return;

    for (int i = 0; i < count; ++i)
        new (steps + i) Pas();
}

void initPiste (Piste* tracks, int count) noexcept
{
    if (tracks == nullptr)
        return;

    for (int i = 0; i < count; ++i)
        new (tracks + i) Piste();
}

void initMotif (Motif& motif) noexcept
{
    new (&motif) Motif();
}

std::unique_ptr<Motif> makeMotif()
{
    return std::make_unique<Motif>();
}

std::unique_ptr<Motif> makeMotif (const Motif& source)
{
    return std::make_unique<Motif> (source);
}

bool hasAnyLock (const Motif& motif) noexcept
{
    for (auto word : motif.lockBits)
        if (word != 0)
            return true;

    return motif.machineMask != 0;
}

namespace
{
    // Compares with the defaults of a default-built Piste; the fields that
    // must be on are tested as non-zero.
    bool isTrackEmpty (const Piste& track) noexcept
    {
        if (track.length != 16 || track.speed != 2
            || track.arpActiveMode != 0 || track.arpMode != 1 || track.arpSpeed != 6
            || track.arpOrder != 1 || track.arpRange != 64 || track.arpJump != 0
            || ! track.arpTrigAmp || ! track.arpTrigFilter || ! track.arpTrigLfo
            || track.arpLength != 8 || track.transpose != 0 || track.direction != 0)
            return false;

        for (int i = 0; i < kArpSteps; ++i)
            if (! track.arpGates[i] || track.arpOffsets[i] != 0)
                return false;

        for (int i = 0; i < kStepsPerPiste; ++i)
            if (track.swingSteps[i] != ((i % 2) != 0))
                return false;

        for (int i = 0; i < clampedLength (track); ++i)
            if (track.steps[i].trig)
                return false;

        return true;
    }
} // namespace

bool isPatternEmpty (const Motif& motif) noexcept
{
    if (motif.swing != 50 || motif.transpose != 0 || motif.mutes != 0 || hasAnyLock (motif))
        return false;

    for (const auto& track : motif.tracks)
        if (! isTrackEmpty (track))
            return false;

    return true;
}

} // namespace zanto
