/*
 * Compares, resets and stores whole snapshots of pattern, song and base sound for undo. The
 * constructor gives baseline and scratch the blank state that initUndoSnapshot defines.
 * pushUndoEntry takes ownership of an entry, keeps the newest at the back and hands back what
 * falls off the front.
 */
#include "UndoHistory.h"

#include <cstring>

namespace zanto
{

bool UndoSnapshot::equals (const UndoSnapshot& other) const noexcept
{
    if (pattern != other.pattern || songLength != other.songLength
        || std::memcmp (&motif, &other.motif, sizeof (Motif)) != 0
        || std::memcmp (songRows.data(), other.songRows.data(), sizeof (SongRowArray)) != 0)
        return false;

    // As floats: a NaN never matches, -0.0 matches 0.0.
    for (int s = 0; s < kNumParamSlots; ++s)
        if (! (base.values[s] == other.base.values[s]))
            return false;

    return std::memcmp (base.machines, other.base.machines, sizeof (base.machines)) == 0;
}

void initUndoSnapshot (UndoSnapshot& snapshot) noexcept
{
    // -1 is no bank index, so a blank snapshot never equals one that holds a bank pattern.
    snapshot.pattern = -1;
    initMotif (snapshot.motif);

    for (auto& ligne : snapshot.songRows)
        ligne = LigneSong();

    snapshot.songLength = 1;
    std::fill (std::begin (snapshot.base.values), std::end (snapshot.base.values), 0.0f);
    std::fill (std::begin (snapshot.base.machines), std::end (snapshot.base.machines), uint8_t (0));
}

std::unique_ptr<UndoSnapshot> makeUndoSnapshot()
{
    auto snapshot = std::make_unique<UndoSnapshot>();
    initUndoSnapshot (*snapshot);
    return snapshot;
}

UndoHistory::UndoHistory()
    : baseline (makeUndoSnapshot()),
      scratch (makeUndoSnapshot())
{
}

std::unique_ptr<UndoSnapshot> UndoHistory::pushUndoEntry (std::unique_ptr<UndoSnapshot> entry)
{
    undoStack.push_back (std::move (entry));
    std::unique_ptr<UndoSnapshot> dropped;

    while ((int) undoStack.size() > kMaxSteps)
    {
        // Moved out before pop_front, which would otherwise destroy it; the caller gets the
        // dropped entry, or null while the stack is within kMaxSteps.
        dropped = std::move (undoStack.front());
        undoStack.pop_front();
    }

    return dropped;
}

} // namespace zanto
