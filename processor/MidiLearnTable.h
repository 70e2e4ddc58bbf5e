#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace zanto
{

constexpr int kNumLearnSlots = 112;        // 16 fixed slots, then 96 named ones
constexpr int kNumFixedLearnSlots = 16;
constexpr int kNumNamedLearnSlots = 96;    // slots 16..111
constexpr int kLearnSlotPrevPattern = 8;
constexpr int kLearnSlotNextPattern = 9;
constexpr int kFirstMuteLearnSlot = 10;    // 10..15: mute of tracks 1..6
constexpr int kNumTimerPressSlots = 8;     // slots 8..15 act on a press

// Control names are the panel's command names ("mute1", "barPresetPrev"):
// a longer text read from a file can name no control and is cut here, so
// no table grows a state past what its readers take.
constexpr int kMaxControlNameLength = 255;

/** Soft-takeover state of one learn slot: a controller moves a value only
    once it has reached it (or passed it), so a knob that sits elsewhere on
    the controller never makes the value jump. */
struct PickupState
{
    bool pickedUp = false;
    bool hasLast = false;
    float last = 0.0f;      // the previous incoming value, 0..1
    float target = 0.0f;    // the value the slot last set, 0..1
};

/** The MIDI-learn table: which controller drives which of the 112 slots,
    and the newest values the controllers sent.

    Slots 0..7 are the eight encoders, 8 and 9 the previous and next
    pattern, 10..15 the track mutes; 16..111 are handed out to panel
    controls by their command name.

    Threads: the audio thread writes learnedCc (when learning), learnedValue,
    the press and release counters and audioPressed, and clears learnArmSlot,
    all through takeController. Everything else belongs to the message
    thread, which takes values and counters by exchange so that no update is
    lost or applied twice. */
struct MidiLearnTable
{
    MidiLearnTable() noexcept;

    /** Audio thread: one controller message on any channel. An armed slot
        learns the controller and the message goes no further; otherwise
        every slot bound to it gets the value, and the named slots count
        its presses and releases (edges across 0.5). Never locks or allocates. */
    void takeController (int controller, int value) noexcept;

    /** The newest value of a slot not yet taken (0..1), -1 when none; the
        slot is left with none. */
    float takeValue (int slot) noexcept;

    /** Soft takeover of a slot whose value stands at target: true when an
        incoming value may move it. A refusal leaves the hint text. Message thread. */
    bool softTakeover (int slot, const juce::String& name, float incoming, float target);

    /** True when the CCs, names, profile name or soft-takeover switch differ
        from what was last read or written. */
    bool differsFromSaved() const;

    /** The present table becomes the saved copy. */
    void markSaved();

    /** One MIDILEARN child per bound slot (0..15 always, 16..111 when named). */
    void writeLearnChildren (juce::XmlElement& parent) const;

    /** Replaces every CC and name from the MIDILEARN children of root, then
        disarms. With zeroOnlyOffPressSlots a controller 0 is not taken for
        slots 8..15 (documents that stored "none" as 0 there). */
    void readLearnChildren (const juce::XmlElement& root, bool zeroOnlyOffPressSlots);

    /** Every CC -1 and every name empty. */
    void clearBindings();

    // Shared with the audio thread.
    std::array<std::atomic<int>, kNumLearnSlots> learnedCc;       // 0..127, -1 none
    std::array<std::atomic<float>, kNumLearnSlots> learnedValue;  // 0..1, -1 nothing new
    std::atomic<int> learnArmSlot { -1 };                         // slot the next controller binds, -1 none
    std::array<std::atomic<int>, kNumNamedLearnSlots> pressCount;
    std::array<std::atomic<int>, kNumNamedLearnSlots> releaseCount;
    std::array<bool, kNumNamedLearnSlots> audioPressed {};        // audio thread only

    // Message thread.
    std::array<std::atomic<bool>, kNumTimerPressSlots> timerPressed;  // slots 8..15
    std::array<juce::String, kNumNamedLearnSlots> controlNames;       // slot 16 + i, empty when free
    std::array<PickupState, kNumLearnSlots> pickup {};
    juce::String pickupHintText;             // the last refused takeover; the panel takes it
    std::atomic<bool> pickupEnabled { true };
    juce::String currentMidiProfile;
    bool learnFileRead = false;              // "MidiLearn.xml" was read or written: it governs the table
    juce::String lastDeviceSignature;        // the MIDI inputs joined with "|" when last looked at

    // What was last read from or written to "MidiLearn.xml".
    std::array<int, kNumLearnSlots> savedCc {};
    std::array<juce::String, kNumNamedLearnSlots> savedNames;
    juce::String savedProfile;
    bool savedPickup = true;
};

/** The distance within which a controller picks its value up: three steps
    of a 7-bit controller. */
constexpr float kPickupDistance = 3.0f / 127.0f;

/** A picked-up slot lets go when its value moved by more than this elsewhere. */
constexpr float kPickupDrift = 0.02f;

} // namespace zanto
