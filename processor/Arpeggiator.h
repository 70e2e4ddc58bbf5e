#pragma once

#include "engine/Motif.h"

#include <cstdint>

namespace zanto
{

class TrackChain;

/** The arpeggiator modes a track's `arpActiveMode` and `arpMode` hold. */
enum ArpMode : int
{
    kArpOff = 0,
    kArpKey = 1,   // plays the notes held now; a released note leaves at once
    kArpSid = 2,   // a chord of two or more starts it; it keeps playing after release
    kArpAdd = 3    // notes pile up while any is held; releasing the last one clears them
};

/** The play orders of `arpOrder`. 0 ("TRUE") plays the notes as they came. */
enum ArpOrder : int
{
    kArpAsPlayed = 0,
    kArpUp = 1,
    kArpDown = 2,
    kArpCycle = 3,   // up and down again, each end once
    kArpRandom = 4
};

/** One track's monophonic arpeggiator: the notes it has collected, which of
    them are held, and where its playback stands. The settings it plays by
    live in the track's Piste; this is only the running state.

    Plain data with fixed arrays: it never allocates, and it is copied and
    cleared as a whole. Audio thread only. */
struct ArpState
{
    static constexpr int kMaxNotes = 8;
    static constexpr int kNoteCount = 128;
    static constexpr uint32_t kRandomSeed = 0x2545f491u; // the RND order starts the same after every reset
    static constexpr float kVelocity = 0.9f;

    uint8_t notes[kMaxNotes] {};   // in order of arrival; only the first count are valid
    bool held[kNoteCount] {};      // the note's key or step is held now
    int count = 0;
    int position = 0;              // index of the next note to play
    int octaveStep = 0;            // octave added to the next note, 0 .. range - 1
    int gatePosition = 0;          // index into the gate and offset cells, 0 .. LEN - 1
    bool ascending = true;         // direction of the CYCL order
    bool active = false;           // it has enough notes and plays
    bool anyHeld = false;
    bool started = false;          // a note was played since it became active
    uint32_t random = kRandomSeed; // xorshift state of the RND order

    /** Everything back to its start, the collection emptied; the note bytes
        stay, count 0 makes them invalid. */
    void reset() noexcept;

    /** The transport started or stopped: playback starts from the first
        note again; the collection and the held flags stay. */
    void resetPlayback() noexcept;

    /** A note arrives (a key pressed or a step triggered) in mode 0..3. */
    void addNote (int note, int mode) noexcept;

    /** A note's key or step is released in mode 0..3. */
    void removeNote (int note, int mode) noexcept;

    /** The collected note at index 0..count-1 for an order: order 0 as
        collected, order 2 descending, every other order ascending. */
    int noteAt (int index, int order) const noexcept;

    /** The next note to play by the track's settings (order, range, octave
        jump), 0..127; advances the position and the octave. count must be
        at least 1; with none it returns -1 and changes nothing. */
    int nextNote (const Piste& settings) noexcept;
};

/** One arpeggiator tick of a track: the next open gate plays the next note
    through the chain, and soundingNote names the note that holds the
    chain's voice. Does nothing while the track's mode is 0 or the state
    has nothing to play. Audio thread. */
void playArpTick (ArpState& state, const Piste& settings, TrackChain& chain, int& soundingNote) noexcept;

/** Releases the arpeggiated note that holds the chain's voice, if any, and
    forgets it. Audio thread. */
void releaseArpSound (TrackChain& chain, int& soundingNote) noexcept;

} // namespace zanto
