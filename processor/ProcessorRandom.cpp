#include "ZantoAudioProcessor.h"

#include "RandomRanges.h"

#include "engine/machines/MachineRegistry.h"

#include <vector>

namespace zanto
{
namespace
{
struct RandomRange
{
    float minimum, maximum; // a negative minimum: never randomised, never reset
};

constexpr RandomRange kExcluded { -1.0f, -1.0f };

// AMP, FLTR and FX, knobs 0..7 each.
constexpr RandomRange soundRanges[3][8] = {
    { { 0.0f, 0.35f }, { 0.0f, 0.5f }, { 0.35f, 1.0f }, { 0.2f, 0.8f },     // atk hold dec rel
      { 0.35f, 0.65f }, kExcluded, { 0.3f, 0.7f }, { 0.0f, 0.3f } },        // dist vol pan port
    { { 0.0f, 0.35f }, { 0.45f, 1.0f }, { 0.0f, 0.6f }, { 0.0f, 0.7f },     // base wdth hpq lpq
      { 0.0f, 0.6f }, { 0.2f, 0.9f }, { 0.0f, 0.4f }, { 0.0f, 0.4f } },     // fatk fdec bofs wofs
    { { 0.2f, 0.8f }, { 0.42f, 0.58f }, { 0.0f, 0.35f }, { 0.2f, 0.8f },    // eqf eqg srr dtim
      { 0.35f, 0.65f }, { 0.2f, 0.6f }, { 0.0f, 0.6f }, { 0.0f, 1.0f } },   // dsnd dfb dbas dwid
};

// The scale of random notes: a minor pentatonic above the root.
constexpr int scaleIntervals[5] = { 0, 3, 5, 7, 10 };

int clampTrack (int track) noexcept { return juce::jlimit (0, kNumTracks - 1, track); }

/** Root of the random notes: step 0's pitch class in the octave 48..59. */
int randomRoot (const Piste& piste) noexcept
{
    const int n = piste.steps[0].note;
    return 48 + (((n - 48) % 12) + 12) % 12;
}

struct StepRange
{
    int first, end;
};

/** A first step and a count (negative: to the end) within the track's
    length. The length is read as the sequencer plays it (1..64), so a
    hostile length can never reach past the 64 steps. */
StepRange trackStepRange (const Piste& piste, int first, int count) noexcept
{
    const int last = clampedLength (piste);
    const int f = juce::jlimit (0, last, first);

    if (count < 0)
        return { f, last };

    return { f, (int) juce::jlimit ((juce::int64) f, (juce::int64) last, (juce::int64) first + count) };
}

void setNotifying (juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalised);
}
} // namespace

bool getRandomRange (int page, int knob, float& minimum, float& maximum) noexcept
{
    if (knob < 0 || knob >= kKnobsPerPage || page < kPageAmp || page > kPageFx)
        return false;

    const auto& range = soundRanges[page - kPageAmp][knob];

    if (range.minimum < 0.0f)
        return false;

    minimum = range.minimum;
    maximum = range.maximum;
    return true;
}

//==============================================================================
// Sound parameters, as plain values.

void ZantoAudioProcessor::randomiseMachinePage (int track)
{
    const int t = clampTrack (track);
    const int machine = mixer.chains[(size_t) t].machineIndex.load();

    for (int k = 0; k < kKnobsPerPage; ++k)
        if (paramId (t, kPageSynth, k).isNotEmpty() && isPlainMachineKnob (k, machine))
        {
            const float v = random.nextFloat();
            setNotifying (paramSlots[(size_t) pageSlot (t, kPageSynth, k)].parameter, v);
        }
}

void ZantoAudioProcessor::randomiseSoundPages (int track)
{
    const int t = clampTrack (track);

    for (int page = kPageAmp; page <= kPageFx; ++page)
        for (int k = 0; k < kKnobsPerPage; ++k)
        {
            float minimum = 0.0f, maximum = 0.0f;

            if (! getRandomRange (page, k, minimum, maximum))
                continue;

            const float v = minimum + random.nextFloat() * (maximum - minimum);
            setNotifying (paramSlots[(size_t) pageSlot (t, page, k)].parameter, v);
        }
}

void ZantoAudioProcessor::resetMachinePage (int track)
{
    const int t = clampTrack (track);
    const int machine = mixer.chains[(size_t) t].machineIndex.load();
    juce::RangedAudioParameter* tune = nullptr;

    for (int k = 0; k < kKnobsPerPage; ++k)
        if (isTuneKnob (kPageSynth, k, machine))
            tune = paramSlots[(size_t) pageSlot (t, kPageSynth, k)].parameter;

    // TUNE belongs to how the track sits in the song, not to the sound's character.
    const float tuneValue = tune != nullptr ? tune->getValue() : 0.0f;
    applyMachineDefaults (t, machineChoice[(size_t) t].load());
    setNotifying (tune, tuneValue);
}

void ZantoAudioProcessor::resetSoundPages (int track)
{
    const int t = clampTrack (track);

    for (int page = kPageAmp; page <= kPageFx; ++page)
        for (int k = 0; k < kKnobsPerPage; ++k)
            if (! (page == kPageAmp && k == 5))
                if (auto* parameter = paramSlots[(size_t) pageSlot (t, page, k)].parameter)
                    parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

//==============================================================================
// Sound parameters, as step locks. Every knob gets its draw, used or not, so
// the sequence of draws does not depend on the machine.

void ZantoAudioProcessor::randomiseMachineLocks (int track, uint64_t stepMask)
{
    if (stepMask == 0)
        return;

    const int t = clampTrack (track);
    const int machine = mixer.chains[(size_t) t].machineIndex.load();
    std::array<bool, 8> enabled {};
    std::array<float, 8> values {};

    for (int k = 0; k < kKnobsPerPage; ++k)
    {
        enabled[(size_t) k] = isPlainMachineKnob (k, machine);
        values[(size_t) k] = random.nextFloat();
    }

    editLockMachinePage (t, stepMask, enabled, values);
}

void ZantoAudioProcessor::randomiseSoundLocks (int track, uint64_t stepMask)
{
    if (stepMask == 0)
        return;

    std::array<bool, 24> enabled {};
    std::array<float, 24> values {};

    for (int page = kPageAmp; page <= kPageFx; ++page)
        for (int k = 0; k < kKnobsPerPage; ++k)
        {
            const auto j = (size_t) ((page - kPageAmp) * kKnobsPerPage + k);
            float minimum = 0.0f, maximum = 0.0f;
            enabled[j] = getRandomRange (page, k, minimum, maximum);
            const float x = random.nextFloat();
            values[j] = enabled[j] ? minimum + x * (maximum - minimum) : x;
        }

    editLockSoundPages (clampTrack (track), stepMask, enabled, values);
}

void ZantoAudioProcessor::clearMachineStepLocks (int track, uint64_t stepMask)
{
    if (stepMask == 0)
        return;

    const int t = clampTrack (track);
    editClearMachineStepLocks (t, stepMask, mixer.chains[(size_t) t].machineIndex.load());
}

void ZantoAudioProcessor::clearSoundStepLocks (int track, uint64_t stepMask)
{
    if (stepMask != 0)
        editClearSoundStepLocks (clampTrack (track), stepMask);
}

//==============================================================================
// Steps and notes.

void ZantoAudioProcessor::randomiseSteps (int track, int first, int count)
{
    const int t = clampTrack (track);
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const auto& piste = snap->tracks[t];
    const int root = randomRoot (piste);
    const auto range = trackStepRange (piste, first, count);

    std::vector<int> triples;
    triples.reserve ((size_t) (range.end - range.first) * 3);

    for (int i = range.first; i < range.end; ++i)
    {
        const float x = random.nextFloat();
        const int interval = random.nextInt (5);
        const int octave = random.nextInt (3);
        const int length = random.nextInt (2);

        triples.push_back (x < 0.45f ? 1 : 0);
        triples.push_back (root + scaleIntervals[interval] + 12 * octave);
        triples.push_back (length + 1);
    }

    editSetSteps (t, range.first, range.end, triples);
}

void ZantoAudioProcessor::randomiseNotes (int track, int first, int count)
{
    const int t = clampTrack (track);
    const bool drums = drumMachineIndex >= 0 && mixer.chains[(size_t) t].machineIndex.load() == drumMachineIndex;
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const auto& piste = snap->tracks[t];
    const int root = randomRoot (piste);
    const auto range = trackStepRange (piste, first, count);

    std::vector<int> notes;
    notes.reserve ((size_t) (range.end - range.first));

    for (int i = range.first; i < range.end; ++i)
    {
        // A drum track's notes pick its pads: any of the 24, no scale.
        if (drums)
        {
            notes.push_back (48 + random.nextInt (24));
            continue;
        }

        const int interval = random.nextInt (5);
        const int octave = random.nextInt (3);
        notes.push_back (root + scaleIntervals[interval] + 12 * octave);
    }

    editSetNotes (t, range.first, range.end, notes);
}

void ZantoAudioProcessor::resetNotes (int track, int first, int count)
{
    // The whole 64-step track, whatever its length.
    const int f = juce::jlimit (0, kStepsPerPiste, first);
    const int end = count < 0 ? kStepsPerPiste
                              : (int) juce::jlimit ((juce::int64) f, (juce::int64) kStepsPerPiste, (juce::int64) f + count);
    editResetNotes (clampTrack (track), f, end);
}

} // namespace zanto
