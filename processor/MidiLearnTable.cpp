/*
 * Holds the controller bindings and turns incoming controller messages into values and press
 * counts. takeController runs on the audio thread and leaves its results in atomics; the message
 * thread collects a value with takeValue and asks softTakeover whether it may move its target. The
 * bindings go to XML through writeLearnChildren and come back through readLearnChildren.
 * differsFromSaved compares the table with the copy that markSaved took.
 */
#include "MidiLearnTable.h"

#include <cmath>

namespace zanto
{
namespace
{
// Float rounding of two controller values that lie exactly three steps
// apart must not push them outside the pickup distance.
constexpr float kPickupTolerance = 1.0e-6f;

// Per-name arrays are indexed by slot - 16, so slot 16 uses entry 0 and slot 111 entry 95. Check
// this before subtracting.
bool isNamedSlot (int slot) noexcept { return slot >= kNumFixedLearnSlots && slot < kNumLearnSlots; }
bool isSlot (int slot) noexcept { return slot >= 0 && slot < kNumLearnSlots; }

/** Halves to even, as the hint shows a controller position. */
int position127 (float value) noexcept { return (int) std::lrint ((double) value * 127.0); }
} // namespace

MidiLearnTable::MidiLearnTable() noexcept
{
    // The atomic arrays have no initialisers in the class, so their elements get their start
    // values here.
    for (auto& cc : learnedCc)
        cc.store (-1);

    for (auto& value : learnedValue)
        value.store (-1.0f);

    for (int i = 0; i < kNumNamedLearnSlots; ++i)
    {
        pressCount[(size_t) i].store (0);
        releaseCount[(size_t) i].store (0);
    }

    for (auto& pressed : timerPressed)
        pressed.store (false);

    // Zero is a valid controller number, so the saved copy must start at -1 for a new table to
    // count as unchanged.
    savedCc.fill (-1);
}

//==============================================================================
void MidiLearnTable::takeController (int controller, int value) noexcept
{
    // The exchange takes the arm in one step: an arm the message thread
    // sets meanwhile is either taken here or left for the next message.
    const int armed = learnArmSlot.exchange (-1);

    // The message that teaches a slot delivers no value, so learning does not also move the
    // control. Other slots already bound to this controller keep their binding.
    if (isSlot (armed))
    {
        learnedCc[(size_t) armed].store (controller);
        return;
    }

    const float v = (float) juce::jlimit (0, 127, value) / 127.0f;
    // 63 / 127 is about 0.496 and counts as released; 64 / 127 is about 0.504 and counts as
    // pressed.
    const bool pressed = v >= 0.5f;

    // The loop runs through to the end because one controller may be bound to several slots.
    for (int k = 0; k < kNumLearnSlots; ++k)
    {
        if (learnedCc[(size_t) k].load (std::memory_order_relaxed) != controller)
            continue;

        learnedValue[(size_t) k].store (v);

        if (k < kNumFixedLearnSlots)
            continue;

        const auto i = (size_t) (k - kNumFixedLearnSlots);

        // Only a change of state counts: the values 0, 100, 120, 0 give one press and one release.
        // A quick tap therefore survives in the counters even when its release has already
        // overwritten the press in learnedValue.
        if (pressed && ! audioPressed[i])
            pressCount[i].fetch_add (1);
        else if (! pressed && audioPressed[i])
            releaseCount[i].fetch_add (1);

        audioPressed[i] = pressed;
    }
}

float MidiLearnTable::takeValue (int slot) noexcept
{
    return isSlot (slot) ? learnedValue[(size_t) slot].exchange (-1.0f) : -1.0f;
}

//==============================================================================
bool MidiLearnTable::softTakeover (int slot, const juce::String& name, float incoming, float target)
{
    if (! pickupEnabled.load() || ! isSlot (slot))
        return true;

    auto& state = pickup[(size_t) slot];

    // Someone else moved the value away: the controller must find it again.
    if (state.pickedUp && std::abs (target - state.target) > kPickupDrift)
        state.pickedUp = false;

    // Once picked up, a slot accepts any distance, so a fast turn that skips many steps is still
    // followed.
    if (state.pickedUp)
    {
        state.last = incoming;
        state.hasLast = true;
        return true;
    }

    const float d = incoming - target;
    const bool close = std::abs (d) <= kPickupDistance + kPickupTolerance;
    // Catches a fast knob that jumps over the target: last 40, target 64, incoming 90 gives (-24)
    // * 26 in controller steps, which is negative. This must be worked out before last is
    // overwritten below.
    const bool crossed = state.hasLast && (state.last - target) * d <= 0.0f;

    state.last = incoming;
    state.hasLast = true;

    if (close || crossed)
    {
        state.pickedUp = true;
        return true;
    }

    // With incoming at 20 / 127 and the target at 90 / 127, "mute1" gives "mute1 20>90".
    pickupHintText = name + " " + juce::String (position127 (incoming)) + ">" + juce::String (position127 (target));
    return false;
}

//==============================================================================
bool MidiLearnTable::differsFromSaved() const
{
    for (int k = 0; k < kNumLearnSlots; ++k)
        if (learnedCc[(size_t) k].load() != savedCc[(size_t) k])
            return true;

    for (int i = 0; i < kNumNamedLearnSlots; ++i)
        if (controlNames[(size_t) i] != savedNames[(size_t) i])
            return true;

    return currentMidiProfile != savedProfile || pickupEnabled.load() != savedPickup;
}

// Copies the same four things that differsFromSaved compares; a field added to one belongs in the
// other too.
void MidiLearnTable::markSaved()
{
    for (int k = 0; k < kNumLearnSlots; ++k)
        savedCc[(size_t) k] = learnedCc[(size_t) k].load();

    savedNames = controlNames;
    savedProfile = currentMidiProfile;
    savedPickup = pickupEnabled.load();
}

void MidiLearnTable::writeLearnChildren (juce::XmlElement& parent) const
{
    for (int k = 0; k < kNumLearnSlots; ++k)
    {
        // Read once, so that the value tested and the value written agree even if the audio thread
        // learns in between.
        const int cc = learnedCc[(size_t) k].load();

        if (cc == -1)
            continue;

        const bool named = isNamedSlot (k);
        const auto& name = named ? controlNames[(size_t) (k - kNumFixedLearnSlots)] : juce::String();

        // A named slot is identified by its control, and readLearnChildren skips such a child
        // without a name as well.
        if (named && name.isEmpty())
            continue;

        auto* child = parent.createNewChildElement ("MIDILEARN");
        child->setAttribute ("encodeur", k);
        child->setAttribute ("cc", cc);

        if (named)
            child->setAttribute ("controle", name);
    }
}

void MidiLearnTable::clearBindings()
{
    for (auto& cc : learnedCc)
        cc.store (-1);

    for (auto& name : controlNames)
        name.clear();
}

void MidiLearnTable::readLearnChildren (const juce::XmlElement& root, bool zeroOnlyOffPressSlots)
{
    // Cleared first, so a slot with no child in the document ends up unbound.
    clearBindings();

    for (auto* child : root.getChildWithTagNameIterator ("MIDILEARN"))
    {
        const int k = child->getIntAttribute ("encodeur", -1);

        if (! isSlot (k))
            continue;

        if (isNamedSlot (k))
        {
            const auto name = child->getStringAttribute ("controle");

            if (name.isEmpty())
                continue;

            controlNames[(size_t) (k - kNumFixedLearnSlots)] = name.substring (0, kMaxControlNameLength);
        }

        // A missing or negative number becomes 0 and one above 127 becomes 127. If a slot appears
        // twice, the later child that gets this far wins.
        const int cc = juce::jlimit (0, 127, child->getIntAttribute ("cc", 0));

        // With the flag set, a 0 on slot 8 leaves it unbound, while a 0 on encoder slot 3 still
        // binds controller 0.
        if (cc == 0 && zeroOnlyOffPressSlots && k >= kLearnSlotPrevPattern && k < kNumFixedLearnSlots)
            continue;

        learnedCc[(size_t) k].store (cc);
    }

    // An arm left from before would let the next controller message overwrite a binding just read.
    learnArmSlot.store (-1);
}

} // namespace zanto
