/*
 * Builds the largest state by writing straight into a processor's members. One scratch pattern is
 * refilled and stored for each place in the bank, then the song rows, learn slots, shortcuts and
 * bank names follow. Values and names come from integer seeds, so every run gives the same state.
 * The default shortcuts must be set before the free entries are bound.
 */
#include "FullState.h"

#include <limits>

namespace zanto::test
{
namespace
{
// A value of 0..1 that the framework writes in its longest form: between
// 1e-5 and 1e-4 it gives twenty decimals ("0.0000123456...").
float longestValue (int seed) noexcept
{
    // The remainder is at most 8998, so the result runs from 0.00001 to about 0.00009998 and stays
    // below 1e-4. Seeds must not be negative, or the value could leave that range.
    return 1.0e-5f + (float) (seed % 8999) * 1.0e-8f;
}

// 255 characters, each one that the writer escapes as a numeric reference.
juce::String longestName (int seed)
{
    juce::String name;
    // These characters lie above U+FFFF and take four bytes each in UTF-8.
    name.preallocateBytes (255 * 4);

    // Seeds 200 apart give the same name, as the characters cycle through 200 code points.
    for (int i = 0; i < 255; ++i)
        name += juce::String::charToString ((juce::juce_wchar) (0x1F300 + (seed + i) % 200));

    return name;
}

void fillPattern (Motif& m, int p)
{
    // Gives every field a defined value first, since the same pattern object is reused for the
    // whole bank.
    initMotif (m);
    m.swing = 79;
    m.transpose = -36;
    m.mutes = 0x3f;

    for (int slot = 0; slot < kMotifLockSlots; ++slot)
    {
        if (slot == kKitLevelSlot)
            continue; // never locked per pattern

        // Slot 70, for example, is bit 6 of word 1. The cast comes before the shift because an int
        // cannot be shifted that far.
        m.lockBits[slot / 64] |= (uint64_t) 1 << (slot % 64);
        m.lockValues[slot] = 0.123456f;
    }

    m.machineMask = 0x3f;

    for (int t = 0; t < kTracksPerMotif; ++t)
    {
        m.machines[t] = 26;

        auto& track = m.tracks[t];
        track.length = 64;
        track.speed = 6;
        track.direction = 3;
        track.transpose = -36;
        track.arpMode = 3;
        track.arpActiveMode = 3;
        track.arpSpeed = 127;
        track.arpOrder = 4;
        track.arpRange = 127;
        track.arpJump = 127;
        track.arpTrigAmp = track.arpTrigFilter = track.arpTrigLfo = false;
        track.arpLength = 16;

        for (int i = 0; i < kArpSteps; ++i)
        {
            track.arpGates[i] = false;
            track.arpOffsets[i] = -24;
        }

        for (int i = 0; i < kStepsPerPiste; ++i)
            track.swingSteps[i] = (i % 2) == 0;

        for (int s = 0; s < kStepsPerPiste; ++s)
        {
            auto& step = track.steps[s];
            step.trig = true;
            step.note = 127;
            step.length = 64;
            // Within a pattern t * 64 + s differs for every step, and the next pattern starts 997
            // further on.
            step.velocity = longestValue (p * 997 + t * 64 + s);
            step.micro = -23;
            step.trigAmp = step.trigFilter = step.trigLfo = false;
            step.probability = 100;
            step.mute = step.accent = step.slide = true;
            step.ratchet = 8;
            step.condition = 15;
            step.hasTranspose = true;
            step.transpose = -36;

            // Targets count down from the highest, so no two locks of a step share one; this needs
            // at least kLocksPerStep targets. In the seed, 2048 is 64 steps of 32 locks: track 1,
            // step 2, lock 3 of pattern 0 gives 2048 + 64 + 3 = 2115.
            for (int l = 0; l < kLocksPerStep; ++l)
                setStepLock (step, (uint8_t) (kStepLockTargets - 1 - l), 127,
                             longestValue (p * 7919 + t * 2048 + s * 32 + l));
        }
    }
}
} // namespace

void fillToTheLimit (ZantoAudioProcessor& processor)
{
    auto pattern = makeMotif();

    for (int p = 0; p < kMotifBankSize; ++p)
    {
        fillPattern (*pattern, p);
        processor.storePattern (p, *pattern);
    }

    auto& song = processor.song;
    song.songLength = kSongRows;

    for (int r = 0; r < kSongRows; ++r)
    {
        auto& row = song.rows[(size_t) r];
        // Even rows name the last pattern, odd rows hold -1.
        row.pattern = (int16_t) (r % 2 == 0 ? 127 : -1);
        row.repeats = 99;
        row.transpose = -64;
        row.target = (uint8_t) (kSongRows - 1);
        row.start = 63;
        row.length = 64;
        row.tempo = 300;
        row.mutes = 63;
    }

    for (int s = 0; s < kNumLearnSlots; ++s)
        processor.midiLearn.learnedCc[(size_t) s].store (127);

    for (int i = 0; i < kNumNamedLearnSlots; ++i)
        processor.midiLearn.controlNames[(size_t) i] = longestName (i);

    // The six default shortcuts stay where a state reader puts them first;
    // every other entry is bound.
    processor.shortcuts.setDefaults();

    for (int i = 0; i < kNumShortcuts; ++i)
    {
        auto& entry = processor.shortcuts.entries[(size_t) i];

        // Entries taken by the defaults are skipped, so their keys and controls stay as they are.
        if (entry.isFree())
        {
            entry.control = longestName (1000 + i);
            // Counting up from the lowest int gives each entry its own key code, and each is
            // written with eleven characters, as in -2147483648.
            entry.keyCode = std::numeric_limits<int>::min() + i;
        }
    }

    for (int t = 0; t < kNumTracks; ++t)
        processor.trackBankNames[(size_t) t] = longestName (2000 + t);
}

} // namespace zanto::test
