#pragma once

#include "PatternLocks.h"
#include "SongRows.h"

#include "engine/Motif.h"

#include <deque>
#include <memory>

namespace zanto
{

/*  Undo and redo of what the user edits: whole snapshots of the current
    pattern, the song and the base sound.

    Edits never record themselves. The panel editor marks the time of each
    user edit; the timer's checkpoint compares the present state with a
    baseline and turns a marked difference into one undo step once the edits
    have paused. Differences that no edit explains (automation, learned
    controllers, song and chain switches, loading) only move the baseline.

    A snapshot is large (a whole pattern, the song and the base sound). Stack
    entries are separate heap blocks; the baseline and the checkpoint's
    scratch live here by value, so a checkpoint that finds nothing to record
    allocates nothing. Message thread only.
*/

struct UndoSnapshot
{
    int32_t pattern = -1;       // 0..127, the pattern held in motif
    Motif motif;                // its content, hand-over fields cleared
    SongRowArray songRows {};   // the song
    int32_t songLength = 1;
    BaseParams base;            // the base sound

    /** Same pattern, pattern and song byte for byte, base values equal as
        floats (NaN never equal, 0.0 equal to -0.0), same base machines. */
    bool equals (const UndoSnapshot& other) const noexcept;
};

/** The fresh snapshot: no pattern, a default pattern, a song of one END row,
    a base sound of zeros. Rebuilt in place. */
void initUndoSnapshot (UndoSnapshot& snapshot) noexcept;

std::unique_ptr<UndoSnapshot> makeUndoSnapshot();

/** The processor's member `undoHistory`: the two stacks and the checkpoint's state. */
struct UndoHistory
{
    static constexpr int kMaxSteps = 100;          // undo entries kept
    static constexpr double kPauseMs = 350.0;      // an edit is finished once it rests this long
    static constexpr double kRecentMs = 2000.0;    // a mark older than this explains no change

    UndoHistory();

    /** Pushes onto the undo stack and drops the oldest entries beyond 100;
        returns the last entry dropped (for reuse), or null. */
    std::unique_ptr<UndoSnapshot> pushUndoEntry (std::unique_ptr<UndoSnapshot> entry);

    std::deque<std::unique_ptr<UndoSnapshot>> undoStack;   // newest at the back
    std::deque<std::unique_ptr<UndoSnapshot>> redoStack;   // newest at the back
    std::unique_ptr<UndoSnapshot> baseline;                // what the next undo step restores
    std::unique_ptr<UndoSnapshot> scratch;                 // the present state, refilled by each checkpoint
    bool baselineValid = false;
    bool undoPending = false;       // a marked edit differs from the baseline and waits for its pause
    double lastEditMs = 0.0;        // millisecond time of the last marked edit; 0 none
    int lastRestoredPattern = -1;   // the pattern the last undo or redo restored
};

} // namespace zanto
