#pragma once

#include <cstdint>
#include <type_traits>

namespace zanto
{

/** One note of the on-screen or computer keyboard on its way from the
    message thread to the audio thread (the 256-entry keyboard FIFO). The
    member defaults are what an entry holds before it is first written. */
struct KeyboardEvent
{
    uint8_t on = 0;          // 1 note-on, 0 note-off
    uint8_t channel = 1;     // MIDI channel 1..16, clamped on entry
    uint8_t note = 60;       // 0..127, clamped on entry
    float velocity = 0.0f;   // the keyboard state's velocity, 0..1
};

/** One played note or touched control on its way from the audio thread to
    the live recorder of the message-thread timer (the 32-entry live-record
    FIFO). The member defaults are what an entry holds before it is first
    written. */
struct LiveRecordEvent
{
    int32_t track = 0;        // 0..5
    int32_t step = 0;         // the track's step when it happened, -1 when stopped
    int32_t note = 60;        // MIDI note; 60 in lock events
    float velocity = 0.8f;    // 0..1; 0 for a note-off, 0.8 in lock events
    uint8_t release = 0;      // 1 for a note-off
    uint8_t isLock = 0;       // 1 for a touched control recorded as a step lock
    int32_t lockTarget = 0;   // track parameter 0..55 (page * 8 + knob)
    float lockValue = 0.0f;   // the parameter's normalised value 0..1
};

static_assert (std::is_trivially_copyable_v<KeyboardEvent> && std::is_trivially_copyable_v<LiveRecordEvent>,
               "FIFO entries are copied between threads as plain bytes");

/** A set of MIDI notes 0..127 as two 64-bit words. Notes outside 0..127 are
    never members. Plain data, no allocation. */
struct NoteSet
{
    uint64_t words[2] {};

    static constexpr bool inRange (int note) noexcept { return note >= 0 && note < 128; }

    void add (int note) noexcept
    {
        if (inRange (note))
            words[note >> 6] |= uint64_t (1) << (note & 63);
    }

    void remove (int note) noexcept
    {
        if (inRange (note))
            words[note >> 6] &= ~(uint64_t (1) << (note & 63));
    }

    bool contains (int note) const noexcept
    {
        return inRange (note) && (words[note >> 6] >> (note & 63) & 1u) != 0;
    }

    bool any() const noexcept { return (words[0] | words[1]) != 0; }
    void clear() noexcept { words[0] = words[1] = 0; }
};

/** A live-recorded note of one track that waits for its release. */
struct RecordState
{
    bool open = false;
    int32_t step = 0;         // the step where the note started
};

} // namespace zanto
