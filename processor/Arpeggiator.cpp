#include "Arpeggiator.h"

#include "engine/TrackChain.h"

#include <algorithm>

namespace zanto
{
namespace
{
constexpr bool isMidiNote (int note) noexcept { return note >= 0 && note < ArpState::kNoteCount; }

// Ascending copy of the collection; insertion sort keeps equal notes in
// their order of arrival.
void sortedNotes (const ArpState& state, uint8_t (&sorted)[ArpState::kMaxNotes]) noexcept
{
    const int n = std::clamp (state.count, 0, ArpState::kMaxNotes);

    for (int i = 0; i < n; ++i)
    {
        const uint8_t note = state.notes[i];
        int j = i;

        for (; j > 0 && sorted[j - 1] > note; --j)
            sorted[j] = sorted[j - 1];

        sorted[j] = note;
    }
}
} // namespace

//==============================================================================
void ArpState::reset() noexcept
{
    count = 0;
    position = 0;
    octaveStep = 0;
    gatePosition = 0;
    ascending = true;
    active = false;
    anyHeld = false;
    started = false;
    std::fill (std::begin (held), std::end (held), false);
    random = kRandomSeed;
}

void ArpState::resetPlayback() noexcept
{
    position = 0;
    octaveStep = 0;
    gatePosition = 0;
    ascending = true;
    started = false;
}

void ArpState::addNote (int note, int mode) noexcept
{
    if (mode == kArpOff || ! isMidiNote (note))
        return;

    // SID: the first note after every key was let go starts a new collection.
    if (mode == kArpSid && ! anyHeld)
    {
        count = 0;
        position = 0;
        octaveStep = 0;
    }

    bool collected = false;

    for (int i = 0; i < count; ++i)
        collected = collected || notes[i] == note;

    if (! collected && count < kMaxNotes)
        notes[count++] = (uint8_t) note;

    held[note] = true;
    anyHeld = true;

    const int needed = mode == kArpSid ? 2 : 1;

    if (count >= needed && ! active)
    {
        active = true;
        ascending = true;
        position = 0;
        octaveStep = 0;
        gatePosition = 0;
        started = false;
    }
}

void ArpState::removeNote (int note, int mode) noexcept
{
    if (mode == kArpOff || ! isMidiNote (note))
        return;

    held[note] = false;
    anyHeld = std::any_of (std::begin (held), std::end (held), [] (bool h) { return h; });

    if (mode == kArpKey)
    {
        for (int i = 0; i < count; ++i)
        {
            if (notes[i] != note)
                continue;

            for (int j = i + 1; j < count; ++j)
                notes[j - 1] = notes[j];

            --count;
            break;
        }

        if (position >= count)
            position = 0;

        if (count == 0)
            active = false;
    }
    else if (mode == kArpAdd)
    {
        if (! anyHeld)
        {
            count = 0;
            active = false;
        }
    }
    // SID keeps its collection until a new note arrives with no key held.
}

int ArpState::noteAt (int index, int order) const noexcept
{
    const int n = std::clamp (count, 0, kMaxNotes);

    if (n == 0)
        return -1;

    index = std::clamp (index, 0, n - 1);

    if (order == kArpAsPlayed)
        return notes[index];

    uint8_t sorted[kMaxNotes] {};
    sortedNotes (*this, sorted);
    return order == kArpDown ? sorted[n - 1 - index] : sorted[index];
}

int ArpState::nextNote (const Piste& settings) noexcept
{
    const int n = std::clamp (count, 0, kMaxNotes);

    if (n == 0)
        return -1;

    const int order = settings.arpOrder;
    const int range = arpOctaveCount (settings.arpRange);

    // A range turned down since the last note must not leave the octave
    // above it.
    if (octaveStep < 0 || octaveStep >= range)
        octaveStep = 0;

    if (position < 0 || position >= n)
        position = 0;

    int index = position;

    if (order == kArpRandom)
    {
        uint32_t x = random;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        random = x;
        index = (int) (x % (uint32_t) n);
    }

    const int note = noteAt (index, order == kArpCycle ? (int) kArpUp : order);
    const int value = note + 12 * octaveStep;

    if (order == kArpCycle && n > 1)
    {
        position += ascending ? 1 : -1;

        if (position >= n - 1)
        {
            position = n - 1;
            ascending = false;
        }
        else if (position <= 0)
        {
            position = 0;
            ascending = true;
        }
    }
    else if (order != kArpRandom)
    {
        // Every order but RND walks the collection, "TRUE" (as played)
        // included: standing still there would repeat the first note.
        position = (position + 1) % n;
    }

    // The octave steps up after the last note of the collection, or that
    // many notes earlier with an octave jump.
    if (index >= n - settings.arpJump % n - 1)
        if (++octaveStep >= range)
            octaveStep = 0;

    return std::clamp (value, 0, 127);
}

//==============================================================================
void playArpTick (ArpState& state, const Piste& settings, TrackChain& chain, int& soundingNote) noexcept
{
    if (settings.arpActiveMode == kArpOff || state.count <= 0 || ! state.active)
        return;

    const int cells = std::clamp<int> (settings.arpLength, 1, kArpSteps);
    const int gate = (state.gatePosition % cells + cells) % cells;
    state.gatePosition = (gate + 1) % cells;

    // A closed gate plays nothing: the note that sounds goes on.
    if (! settings.arpGates[gate])
        return;

    const int note = std::clamp (state.nextNote (settings) + settings.arpOffsets[gate], 0, 127);
    const bool first = ! state.started;
    state.started = true;

    const bool retrigger = first || settings.arpTrigAmp;
    chain.noteOn (note, ArpState::kVelocity, retrigger,
                  first || settings.arpTrigFilter, first || settings.arpTrigLfo);

    // Without a retrigger the chain only moves the pitch and the voice stays
    // with the note that started it; that note is the one a release must
    // name, or the chain would ignore the release and the note would hang.
    if (retrigger || soundingNote < 0)
        soundingNote = note;
}

void releaseArpSound (TrackChain& chain, int& soundingNote) noexcept
{
    if (soundingNote < 0)
        return;

    chain.noteOff (soundingNote, false);
    soundingNote = -1;
}

} // namespace zanto
