#pragma once

#include "engine/Motif.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace zanto
{

/*  The song and the live chain: plain records of the message thread.

    A song is up to 200 rows. A pattern row plays its pattern for a number of
    segments (pattern loops); a control row loops back, jumps ahead or halts;
    an END row ends the song. The song cursor walks the rows; the processor's
    timer moves it once per segment that the sequencer finished, and cues the
    row after the present one so that its pattern takes over exactly at the
    segment boundary. The audio thread never reads these records: it sees the
    song only through the sequencer's segment length, song cue and pattern
    slots, and the processor's atomic songTranspose.
*/

constexpr int kSongRows = 200;
constexpr int kSongLoopDepth = 8;     // nested open loops the cursor tracks
constexpr int kSongMaxMoves = 400;    // cursor moves before a song of control rows counts as ended

//==============================================================================
/** One song row. Flat, with every byte a named field: the undo snapshots
    compare rows byte for byte. */
struct LigneSong
{
    static constexpr int kEnd = 0, kLoop = 1, kJump = 2, kHalt = 3, kPattern = 4;

    int16_t pattern = -2;     // 0..127 a pattern row, -1 a control row, -2 END
    uint8_t repeats = 1;      // 0..99; pattern row: segments to play (0 as 1); LOOP: times in all
    int8_t transpose = 0;     // -64..63 semitones while the row plays
    uint8_t target = 0;       // 0..199, control rows: the row to continue at
    uint8_t start = 0;        // 0..63, the step the row's pattern starts at
    uint8_t length = 0;       // 0..64 steps; 0 = the pattern's own length
    uint8_t padding0 = 0;     // always 0
    uint16_t tempo = 0;       // 0 keeps the tempo, else 30..300 BPM
    uint8_t mutes = 0;        // bit t: track t muted while the row plays
    uint8_t padding1 = 0;     // always 0

    /** kEnd, kPattern, or for a control row kLoop, kJump or kHalt by where
        its target lies against the row's own index. */
    int rowKind (int ownIndex) const noexcept
    {
        if (pattern == -2)
            return kEnd;

        if (pattern != -1)
            return kPattern;

        return target < ownIndex ? kLoop : (target > ownIndex ? kJump : kHalt);
    }
};

static_assert (std::is_trivially_copyable_v<LigneSong> && sizeof (LigneSong) == 12
               && offsetof (LigneSong, tempo) == 8 && offsetof (LigneSong, padding1) == 11,
               "LigneSong has hidden padding");

using SongRowArray = std::array<LigneSong, kSongRows>;

//==============================================================================
/** Where the song stands. */
struct SongCursor
{
    int32_t row = 0;            // the row being played
    int32_t repeatsLeft = -1;   // segments still to play on a pattern row; -1 not yet started
    int32_t depth = 0;          // open loops, 0..8
    bool halted = false;        // a HALT row was reached
    bool ended = false;         // END row, a row outside the song, or no pattern row found
    int32_t loopRows[kSongLoopDepth] {};    // entry k - 1: the LOOP row of open loop k
    int32_t loopCounts[kSongLoopDepth] {};  // entry k - 1: jumps back still to come

    /** Moves to the next pattern row that should play and returns its
        pattern, or -1 once the song has halted or ended. */
    int step (const SongRowArray& rows, int songLength) noexcept;

    /** One segment of the present row has been played. */
    void segmentEnded() noexcept;

    bool finished() const noexcept { return halted || ended; }
};

//==============================================================================
/** The song, its cursor and the live chain: the processor's member `song`.
    Message thread only. */
struct SongState
{
    SongState();

    /** All rows empty (END) and one row in use. */
    void clearRows() noexcept;

    SongRowArray rows {};
    int songLength = 1;             // rows 0..songLength - 1 are in use, 1..200
    SongCursor cursor;
    int songCounterSeen = 0;        // the sequencer's segmentCounter at the song's last tick
    int lastSongPattern = -1;       // the pattern the song last switched to

    std::vector<int> liveChain;     // the chain's patterns
    int chainPosition = 0;          // the entry playing
    int chainPending = -1;          // the entry being switched to, -1 none
    bool chainWaitSame = false;     // the pending entry is the pattern already playing
    int chainCounterSeen = 0;       // segmentCounter at the chain's last tick

    /** The timer's copy of the latest pattern (a Motif is too large for the
        stack), allocated once. */
    std::unique_ptr<Motif> scratch;
};

/** The high-resolution clock in nanoseconds: the time base of linked starts. */
int64_t nowNanoseconds() noexcept;

} // namespace zanto
