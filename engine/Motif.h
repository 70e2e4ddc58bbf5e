#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace zanto
{

/*  The pattern records: Motif (one pattern), Piste (one of its six tracks),
    Pas (one of a track's 64 steps) and Verrou (one parameter lock of a step).

    The records hold no pointers or owned resources. A Motif is copied,
    compared and cleared as one flat block: the copy-on-write hand-over to the
    audio thread, the undo snapshots and the pattern bank rely on that. So
    every byte of every record is a named field: the gaps that alignment
    would leave are spelled out as zeroed `padding` members, and the layout
    is pinned by the static_asserts below. Equality (operator==) is byte
    equality of the whole record, which therefore means equal content.
    Byte equality is what change detection wants: a copy always equals its
    source (also with a NaN inside), while -0.0 and +0.0 count as different.

    Threads: plain data, any thread. The functions here do not allocate,
    except the makeMotif factories. Widths are exact; a bool is one byte
    holding 0 or 1. Readers clamp fields whose range the records do not
    enforce (see the clamped... helpers).
*/

constexpr int kTracksPerMotif   = 6;
constexpr int kStepsPerPiste    = 64;
constexpr int kLocksPerStep     = 32;
constexpr int kArpSteps         = 16;
constexpr int kMotifLockSlots   = 427; // parameter slots a pattern can lock
constexpr int kMotifLockWords   = 7;   // 448 bits; bits 427..447 stay 0
constexpr int kMotifBankSize    = 128; // patterns per processor
constexpr int kStepLockTargets  = 56;  // page * 8 + knob; larger targets are ignored when applied

static_assert (kMotifLockWords * 64 >= kMotifLockSlots, "lock bits must cover every slot");

constexpr uint8_t kLockNoRef        = 255; // absolute lock
constexpr uint8_t kLockRecordingRef = 254; // gets its reference once the control settles

//==============================================================================
/** One step lock of a track parameter. */
struct Verrou
{
    Verrou() = default;
    constexpr Verrou (uint8_t targetToUse, uint8_t refToUse, float valueToUse) noexcept
        : target (targetToUse), ref (refToUse), value (valueToUse) {}

    uint8_t target = 0;          // page * 8 + knob, 0..55
    uint8_t ref = kLockNoRef;    // knob position 0..127 the lock is relative to; 128+ = none
    uint8_t padding[2] {};       // always 0
    float value = 0.0f;          // normalised 0..1
};

/** True when a lock's reference makes it relative to its knob: every value
    with bit 7 set (255 none, 254 being recorded) counts as no reference. */
constexpr bool hasLockReference (uint8_t ref) noexcept { return ref < 128; }

//==============================================================================
/** One step of a track. The member defaults are the default step. */
struct Pas
{
    bool trig = false;
    uint8_t note = 60;             // 0..127
    uint8_t length = 1;            // in steps; 0 holds until the track's next note
    uint8_t padding0 {};           // always 0
    float velocity = 0.8f;         // 0..1
    int8_t micro = 0;              // -23..23, 24ths of a step, positive = later
    bool trigAmp = true;
    bool trigFilter = true;
    bool trigLfo = true;
    uint8_t probability = 100;     // percent, 100 and more always
    uint8_t lockCount = 0;         // 0..32 valid entries of locks
    uint8_t padding1[2] {};        // always 0
    Verrou locks[kLocksPerStep];
    bool mute = false;
    bool accent = false;           // velocity * 1.35, at most 1
    bool slide = false;
    uint8_t ratchet = 1;           // 1..8; read through clampedRatchet
    uint8_t condition = 0;         // 0..15, see conditionName; above 15 plays always
    bool hasTranspose = false;
    int8_t transpose = 0;          // -36..36 semitones
    uint8_t padding2 {};           // always 0
};

//==============================================================================
/** One track of a pattern. The default constructor builds the default track. */
struct Piste
{
    Piste() noexcept
    {
        for (auto& gate : arpGates)
            gate = true;

        for (int i = 0; i < kStepsPerPiste; ++i)
            swingSteps[i] = (i % 2) != 0; // the 2nd, 4th, ... steps swing
    }

    int32_t length = 16;           // steps played; read through clampedLength (1..64)
    uint8_t speed = 2;             // step-rate code 0..6, see speedCodeFactor
    uint8_t arpSpeed = 6;          // 1..127
    uint8_t arpActiveMode = 0;     // 0 off, 1 KEY, 2 SID, 3 ADD
    uint8_t arpOrder = 1;          // 1 UP, 2 DOWN, 3 CYCL, 4 RND
    uint8_t arpRange = 64;         // knob position, see arpOctaveCount
    uint8_t arpJump = 0;           // 0..127, taken modulo the note count; the OJMP knob offers 0..7
    bool arpTrigAmp = true;
    bool arpTrigFilter = true;
    bool arpTrigLfo = true;
    uint8_t arpMode = 1;           // mode when switched on: 1 KEY, 2 SID, 3 ADD
    uint8_t arpLength = 8;         // 1..16
    bool arpGates[kArpSteps];      // all true
    int8_t arpOffsets[kArpSteps] {}; // -24..24 semitones
    int8_t transpose = 0;          // -36..36 semitones
    uint8_t direction = 0;         // 0 FWD, 1 REV, 2 PING, 3 RND
    bool swingSteps[kStepsPerPiste]; // step i: i mod 2
    uint8_t padding[3] {};         // always 0
    Pas steps[kStepsPerPiste];
};

//==============================================================================
/** One pattern.

    A Motif is about 110 KB. It lives in the processor's bank or in a heap
    block (makeMotif), never as a by-value local: a thread's stack, and the
    audio thread's above all, has no room for it. For the same reason the
    initialisers below rebuild records in place instead of assigning a
    default-built temporary.

    switchReady, switchBits, switchValues, switchFlag and releaseFlag are
    transient hand-over fields, not pattern content; the fields before them
    (up to mutes) are the pattern's content.
*/
struct Motif
{
    Piste tracks[kTracksPerMotif];
    int32_t swing = 50;                      // 50..80; read through clampedSwing
    int8_t transpose = 0;                    // -36..36 semitones
    uint8_t padding0[3] {};                  // always 0
    uint64_t lockBits[kMotifLockWords] {};   // bit s (word s / 64) set: slot s locked
    float lockValues[kMotifLockSlots] {};    // 0..1; meaningless where the bit is clear
    uint8_t machineMask = 0;                 // bit t: the pattern overrides track t's machine
    uint8_t machines[kTracksPerMotif] {};    // choice index 0..31 of each overridden machine
    uint8_t mutes = 0;                       // bit t: track t muted

    bool switchReady = false;                // the switch set below is valid
    uint8_t padding1[3] {};                  // always 0
    uint64_t switchBits[kMotifLockWords] {}; // slots the audio thread overwrites at a switch
    float switchValues[kMotifLockSlots] {};
    bool switchFlag = false;                 // asks the audio thread to switch patterns
    bool releaseFlag = false;                // asks the audio thread to release held notes
    uint8_t padding2[2] {};                  // always 0
};

//==============================================================================
// The layout is part of the contract: flat, trivially copyable, and with no
// byte that is not a named field, so byte-wise copy, fill and compare are exact.
static_assert (sizeof (bool) == 1 && sizeof (float) == 4, "records need 1-byte bools and 4-byte floats");

static_assert (std::is_trivially_copyable_v<Verrou> && std::is_standard_layout_v<Verrou>);
static_assert (std::is_trivially_copyable_v<Pas> && std::is_standard_layout_v<Pas>);
static_assert (std::is_trivially_copyable_v<Piste> && std::is_standard_layout_v<Piste>);
static_assert (std::is_trivially_copyable_v<Motif> && std::is_standard_layout_v<Motif>);

static_assert (offsetof (Verrou, value) == 4 && sizeof (Verrou) == 8, "Verrou has hidden padding");

static_assert (offsetof (Pas, velocity) == 4 && offsetof (Pas, micro) == 8
               && offsetof (Pas, lockCount) == 13 && offsetof (Pas, locks) == 16
               && offsetof (Pas, mute) == 16 + kLocksPerStep * 8
               && offsetof (Pas, transpose) == offsetof (Pas, mute) + 6
               && sizeof (Pas) == offsetof (Pas, padding2) + 1
               && sizeof (Pas) == 280, "Pas has hidden padding");

static_assert (offsetof (Piste, speed) == 4 && offsetof (Piste, arpGates) == 15
               && offsetof (Piste, arpOffsets) == 31 && offsetof (Piste, transpose) == 47
               && offsetof (Piste, swingSteps) == 49 && offsetof (Piste, padding) == 113
               && offsetof (Piste, steps) == 116
               && sizeof (Piste) == 116 + kStepsPerPiste * sizeof (Pas), "Piste has hidden padding");

static_assert (offsetof (Motif, swing) == kTracksPerMotif * sizeof (Piste)
               && offsetof (Motif, transpose) == offsetof (Motif, swing) + 4
               && offsetof (Motif, lockBits) == offsetof (Motif, swing) + 8
               && offsetof (Motif, lockValues) == offsetof (Motif, lockBits) + kMotifLockWords * 8
               && offsetof (Motif, machineMask) == offsetof (Motif, lockValues) + kMotifLockSlots * 4
               && offsetof (Motif, machines) == offsetof (Motif, machineMask) + 1
               && offsetof (Motif, mutes) == offsetof (Motif, machines) + kTracksPerMotif
               && offsetof (Motif, switchReady) == offsetof (Motif, mutes) + 1
               && offsetof (Motif, padding1) == offsetof (Motif, switchReady) + 1
               && offsetof (Motif, switchBits) == offsetof (Motif, padding1) + 3
               && offsetof (Motif, switchValues) == offsetof (Motif, switchBits) + kMotifLockWords * 8
               && offsetof (Motif, switchFlag) == offsetof (Motif, switchValues) + kMotifLockSlots * 4
               && offsetof (Motif, padding2) == offsetof (Motif, switchFlag) + 2
               && sizeof (Motif) == offsetof (Motif, padding2) + 2, "Motif has hidden padding");

// Byte equality of whole records; exact because the layout has no padding.
inline bool operator== (const Verrou& a, const Verrou& b) noexcept { return std::memcmp (&a, &b, sizeof (Verrou)) == 0; }
inline bool operator== (const Pas& a, const Pas& b) noexcept       { return std::memcmp (&a, &b, sizeof (Pas)) == 0; }
inline bool operator== (const Piste& a, const Piste& b) noexcept   { return std::memcmp (&a, &b, sizeof (Piste)) == 0; }
inline bool operator== (const Motif& a, const Motif& b) noexcept   { return std::memcmp (&a, &b, sizeof (Motif)) == 0; }
inline bool operator!= (const Verrou& a, const Verrou& b) noexcept { return ! (a == b); }
inline bool operator!= (const Pas& a, const Pas& b) noexcept       { return ! (a == b); }
inline bool operator!= (const Piste& a, const Piste& b) noexcept   { return ! (a == b); }
inline bool operator!= (const Motif& a, const Motif& b) noexcept   { return ! (a == b); }

//==============================================================================
// Initialisers: write the defaults in place. Null or non-positive counts do nothing.

void initPas (Pas* steps, int count) noexcept;
void initPiste (Piste* tracks, int count) noexcept;

/** Six default tracks, swing 50, everything else 0. */
void initMotif (Motif& motif) noexcept;

/** A default pattern on the heap (message thread: it allocates). */
std::unique_ptr<Motif> makeMotif();

/** A heap copy of a pattern (message thread: it allocates). */
std::unique_ptr<Motif> makeMotif (const Motif& source);

//==============================================================================
// Queries

/** True when any pattern-level lock bit or machine override is set. */
bool hasAnyLock (const Motif& motif) noexcept;

/** True when the pattern equals a default one in everything a user can hear
    or see: swing, transposition, mutes, pattern-level locks, the track
    settings and the trigs of the played steps. Notes and locks of steps
    without a trig, steps beyond the track length and the transient fields
    do not count. */
bool isPatternEmpty (const Motif& motif) noexcept;

/** Octave count 1..4 of an arpeggiator range knob position. */
constexpr int arpOctaveCount (int position) noexcept
{
    return std::clamp (position, 0, 127) * 3 / 127 + 1;
}

/** Steps played by a track: its length clamped to 1..64. */
constexpr int clampedLength (const Piste& piste) noexcept { return std::clamp<int> (piste.length, 1, kStepsPerPiste); }

/** Repeats inside a step: 0 plays as 1, above 8 as 8. */
constexpr int clampedRatchet (const Pas& pas) noexcept { return std::clamp<int> (pas.ratchet, 1, 8); }

/** Swing amount as played: 50..80. */
constexpr int clampedSwing (const Motif& motif) noexcept { return std::clamp<int> (motif.swing, 50, 80); }

/** Valid locks of a step; a hostile lockCount never reads past the array. */
constexpr int clampedLockCount (const Pas& pas) noexcept { return std::min<int> (pas.lockCount, kLocksPerStep); }

//==============================================================================
// Step-lock list rules shared by every step-lock edit.

/** The first of the step's valid locks with that target, or null. */
inline Verrou* findStepLock (Pas& pas, uint8_t target) noexcept
{
    for (int i = 0; i < clampedLockCount (pas); ++i)
        if (pas.locks[i].target == target)
            return &pas.locks[i];

    return nullptr;
}

inline const Verrou* findStepLock (const Pas& pas, uint8_t target) noexcept
{
    return findStepLock (const_cast<Pas&> (pas), target);
}

/** Replaces value and ref of the first lock with that target, or appends a
    new lock while the step has fewer than 32. A full step without a match
    stays unchanged. */
inline void setStepLock (Pas& pas, uint8_t target, uint8_t ref, float value) noexcept
{
    if (auto* lock = findStepLock (pas, target))
    {
        lock->ref = ref;
        lock->value = value;
        return;
    }

    const int count = clampedLockCount (pas);

    if (count < kLocksPerStep)
    {
        pas.locks[count] = Verrou (target, ref, value);
        pas.lockCount = static_cast<uint8_t> (count + 1);
    }
}

/** Overwrites the first lock with that target by the last valid lock and
    shrinks the list, so the order of the others is not kept. The vacated
    entry goes back to the default lock, so that adding and then removing a
    lock leaves the step byte-for-byte as it was. No match: no change. */
inline void removeStepLock (Pas& pas, uint8_t target) noexcept
{
    auto* lock = findStepLock (pas, target);

    if (lock == nullptr)
        return;

    const int last = clampedLockCount (pas) - 1;
    *lock = pas.locks[last];
    pas.locks[last] = Verrou();
    pas.lockCount = static_cast<uint8_t> (last);
}

} // namespace zanto
