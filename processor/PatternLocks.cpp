/*
 * Moves knob values and machine choices between three places: the host parameters, the base sound
 * in baseParams and the locks a pattern carries. captureParams and applyPatternParams are the two
 * directions of that traffic, and prepareIncomingPattern works out what a switch to another
 * pattern changes in the sound. The lock setters first save or restore the base value, so that a
 * lock can be taken off again without losing what lay under it. Questions about the current
 * pattern are answered from a sequencer snapshot, while the bank is edited directly for other
 * patterns. The functions at the end turn values of older states into the present form and change
 * baseParams and patternBank in place.
 */
#include "ZantoAudioProcessor.h"

#include "engine/machines/MachineRegistry.h"

#include <cmath>

namespace zanto
{

int countLocks (const Motif& m) noexcept
{
    int n = 0;

    for (auto word : m.lockBits)
        n += __builtin_popcountll (word);

    // Only the low six mask bits are counted: a mask of 0xC1 adds 1, not 3.
    return n + __builtin_popcount ((unsigned) (m.machineMask & 0x3f));
}

void clearTransientFields (Motif& m) noexcept
{
    m.switchReady = false;
    std::fill (std::begin (m.switchBits), std::end (m.switchBits), uint64_t (0));
    std::fill (std::begin (m.switchValues), std::end (m.switchValues), 0.0f);
    m.switchFlag = false;
    m.releaseFlag = false;
}

namespace
{
int machineChoiceOf (const juce::RangedAudioParameter& parameter)
{
    // The finite test comes before the cast, because converting a NaN or an infinity to int is
    // undefined. The clamp to 0..255 lets callers narrow the result to uint8_t.
    const float c = parameter.convertFrom0to1 (parameter.getValue());
    return std::isfinite (c) ? juce::jlimit (0, 255, (int) c) : 0;
}

// The 7-bit knob position of a normalised value; an exact half goes to the
// even neighbour.
uint8_t positionOf (float x) noexcept
{
    // For example, 0.5 gives 63.5 and so 64, and 0.25 gives 31.75 and so 32.
    const float p = x * 127.0f;
    return (uint8_t) juce::jlimit (0, 127, std::isfinite (p) ? (int) std::nearbyint (p) : 0);
}
} // namespace

//==============================================================================
void ZantoAudioProcessor::initialisePatternState()
{
    auto none = makeMotif();
    captureParams (*none, baseParams);
}

// Each value goes to one side only. A locked slot updates the pattern and leaves the base value
// under it alone, which is what a later unlock returns to. Lock bits and the machine mask are read
// here, not changed.
void ZantoAudioProcessor::captureParams (Motif& m, BaseParams& b)
{
    for (int s = 0; s < kNumParamSlots; ++s)
    {
        if (auto* parameter = paramSlots[(size_t) s].parameter)
        {
            const float x = parameter->getValue();

            if (isSlotLocked (m, s))
                m.lockValues[s] = x;
            else
                b.values[s] = x;
        }
    }

    for (int t = 0; t < kNumTracks; ++t)
    {
        if (auto* parameter = machineParams[(size_t) t])
        {
            const auto c = (uint8_t) machineChoiceOf (*parameter);

            if (overridesMachine (m, t))
                m.machines[t] = c;
            else
                b.machines[t] = c;
        }
    }
}

// The reverse of captureParams: baseParams must already hold the right base sound, since every
// slot the pattern leaves unlocked is set from it.
void ZantoAudioProcessor::applyPatternParams (const Motif& m)
{
    for (int s = 0; s < kNumParamSlots; ++s)
        if (auto* parameter = paramSlots[(size_t) s].parameter)
            parameter->setValueNotifyingHost (isSlotLocked (m, s) ? m.lockValues[s] : baseParams.values[s]);

    for (int t = 0; t < kNumTracks; ++t)
    {
        if (auto* parameter = machineParams[(size_t) t])
        {
            const int choice = overridesMachine (m, t) ? m.machines[t] : baseParams.machines[t];
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) choice));
            // Not a user's machine choice: the knob values set above stay.
            lastMachineChoice[(size_t) t] = choice;
        }
    }
}

// Must run while the sequencer still holds the old pattern, because the snapshot taken here serves
// as the outgoing side of the comparison.
void ZantoAudioProcessor::prepareIncomingPattern (Motif& m)
{
    auto outgoing = makeMotif();
    sequencer.snapshot (*outgoing);

    // Every slot either pattern locks: the outgoing pattern's locks return to
    // the base sound and the incoming ones take effect in the block of the switch.
    for (int w = 0; w < kMotifLockWords; ++w)
        m.switchBits[w] = outgoing->lockBits[w] | m.lockBits[w];

    // A slot locked only in the outgoing pattern gets its base value, one locked in m gets m's
    // value, and one locked in neither stays out of the switch set.
    for (int s = 0; s < kMotifLockSlots; ++s)
        if (isSlotLocked (m.switchBits, s))
            m.switchValues[s] = isSlotLocked (m, s) ? m.lockValues[s] : baseParams.values[s];

    const double rate = sampleRate.load();
    const int block = blockSize.load();

    for (int t = 0; t < kNumTracks; ++t)
    {
        int choice = 0;

        // If only the outgoing pattern overrides the track, the base machine has to come back.
        // With no override on either side the parameter itself shows the base choice, so its live
        // value is read.
        if (overridesMachine (m, t))
            choice = m.machines[t];
        else if (overridesMachine (*outgoing, t))
            choice = baseParams.machines[t];
        else
            choice = machineRaw[(size_t) t] != nullptr ? juce::jlimit (0, 255, (int) machineRaw[(size_t) t]->load()) : 0;

        const int index = usableMachineIndex (choice);
        auto& chain = mixer.chains[(size_t) t];

        if (index == chain.machineIndex.load() || ! chain.canPostMachine())
            continue;

        // The machine is prepared before it is posted, as ownership passes to the chain with the
        // move.
        auto machine = createTrackMachine (t, index);
        machine->prepare (rate, block);
        chain.postPatternMachine (std::move (machine), index);
    }
}

//==============================================================================
int ZantoAudioProcessor::getParamSlot (const juce::String& parameterId) const
{
    // An unknown id gives -1, which isParamLocked and setParamLocked both turn away in their range
    // checks.
    return slotByParamId.contains (parameterId) ? slotByParamId[parameterId] : -1;
}

bool ZantoAudioProcessor::isParamLocked (int slot) const
{
    if (slot < 0 || slot >= kMotifLockSlots)
        return false;

    // Each call takes a whole pattern snapshot. Code that asks about several slots should take one
    // snapshot and test that, as setMachineLocked does.
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    return isSlotLocked (*snap, slot);
}

void ZantoAudioProcessor::setParamLocked (int slot, bool on)
{
    // Asking for the state the slot already has must do nothing: locking a locked slot again would
    // overwrite its base value with the pattern's value. The kit level cannot be locked.
    if (slot < 0 || slot >= kMotifLockSlots || on == isParamLocked (slot) || (on && slot == kKitLevelSlot))
        return;

    auto* parameter = paramSlots[(size_t) slot].parameter;

    if (parameter == nullptr)
        return;

    if (on)
    {
        // The value heard now becomes both the base value and the first lock value, so locking
        // alone does not change the sound.
        const float x = parameter->getValue();
        baseParams.values[slot] = x;
        editSetParamLock (slot, x);
    }
    else
    {
        // The lock goes first, so the slot already counts as unlocked when the parameter returns
        // to its base value.
        editClearParamLock (slot);
        parameter->setValueNotifyingHost (baseParams.values[slot]);
    }
}

bool ZantoAudioProcessor::isMachineLocked (int track) const
{
    if (track < 0 || track >= kNumTracks)
        return false;

    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    return overridesMachine (*snap, track);
}

// Locks or frees a track's machine together with the eight knob slots that start at the track's
// first slot, since the knob values belong with the machine they were set for.
void ZantoAudioProcessor::setMachineLocked (int track, bool on)
{
    if (track < 0 || track >= kNumTracks || on == isMachineLocked (track))
        return;

    auto* machineParameter = machineParams[(size_t) track];

    if (machineParameter == nullptr)
        return;

    const int first = track * kPageSlotsPerTrack;

    if (on)
    {
        auto snap = makeMotif();
        sequencer.snapshot (*snap);
        baseParams.machines[track] = (uint8_t) machineChoiceOf (*machineParameter);
        std::array<float, 8> values {};

        for (int k = 0; k < 8; ++k)
        {
            if (auto* parameter = paramSlots[(size_t) (first + k)].parameter)
            {
                values[(size_t) k] = parameter->getValue();

                // Where the pattern already locks the knob, the parameter shows the pattern's
                // value, which must not leak into the base sound.
                if (! isSlotLocked (*snap, first + k))
                    baseParams.values[first + k] = values[(size_t) k];
            }
        }

        editSetMachineLock (track, baseParams.machines[track], first, values);
        return;
    }

    editClearMachineLock (track, first);
    // The machine returns before its knobs, so the base knob values are the last ones written.
    const int choice = baseParams.machines[track];
    machineParameter->setValueNotifyingHost (machineParameter->convertTo0to1 ((float) choice));
    lastMachineChoice[(size_t) track] = choice;

    for (int k = 0; k < 8; ++k)
        if (auto* parameter = paramSlots[(size_t) (first + k)].parameter)
            parameter->setValueNotifyingHost (baseParams.values[first + k]);
}

int ZantoAudioProcessor::countPatternLocks (int pattern)
{
    auto copy = makeMotif();
    return countLocks (getPatternCopy (*copy, pattern));
}

// Returns the number of locks removed. With 0 nothing is touched and neither hook is called. An
// index outside the bank is clamped, so -3 means pattern 0.
int ZantoAudioProcessor::clearPatternLocks (int pattern)
{
    const int p = juce::jlimit (0, kMotifBankSize - 1, pattern);
    const int n = countPatternLocks (p);

    if (n == 0)
        return 0;

    if (p == currentPattern.load())
    {
        // After the edit the pattern locks nothing, so applying a fresh snapshot brings all
        // parameters back to the base sound.
        editClearPatternLocks();
        auto snap = makeMotif();
        applyPatternParams (sequencer.snapshot (*snap));
        return n;
    }

    // The undo checkpoint watches only the current pattern: the undo code
    // records this change itself through the hook.
    if (beforeBankEntryEdit)
        beforeBankEntryEdit (p);

    // A temporary pattern or a queued switch aimed at this entry is ended before the entry
    // changes, so that neither goes on with the old locks.
    if (temporaryActive && temporaryTo == p)
        stopTemporaryPattern();

    if (queuedPatternIndex == p)
        cancelQueuedPatternSwitch();

    auto& entry = patternBank[p];
    std::fill (std::begin (entry.lockBits), std::end (entry.lockBits), uint64_t (0));
    std::fill (std::begin (entry.lockValues), std::end (entry.lockValues), 0.0f);
    entry.machineMask = 0;
    std::fill (std::begin (entry.machines), std::end (entry.machines), uint8_t (0));

    if (afterBankEntryEdit)
        afterBankEntryEdit (p);

    return n;
}

//==============================================================================
// Migrations of older states.

void ZantoAudioProcessor::applyLegacyKits (const std::vector<LegacyKit>& kits)
{
    // Works in two passes whose order matters. The current pattern's kit first becomes the base
    // sound, then each kit is stored as its differences from that base. If the current pattern has
    // no kit, the existing base is the yardstick.
    if (kits.empty())
        return;

    // Without stored assignments the slots past the kit level hold only the kit's initial zeros,
    // which must not be taken for real values.
    const auto lastSlot = [] (const LegacyKit& kit) { return kit.assignmentsPresent ? kNumParamSlots : kKitLevelSlot + 1; };
    const int current = currentPattern.load();

    if (current < (int) kits.size() && kits[(size_t) current].present)
    {
        const auto& kit = kits[(size_t) current];

        for (int s = 0; s < lastSlot (kit); ++s)
            baseParams.values[s] = kit.values[s];

        std::copy (std::begin (kit.machines), std::end (kit.machines), baseParams.machines);
    }

    for (size_t i = 0; i < kits.size() && i < (size_t) kMotifBankSize; ++i)
    {
        const auto& kit = kits[i];

        if (! kit.present)
            continue;

        auto& m = patternBank[i];

        for (int s = 0; s < lastSlot (kit); ++s)
        {
            // The tolerance absorbs rounding in the stored text: against a base of 0.5 a kit value
            // of 0.5001 makes no lock, while 0.501 does.
            if (s == kKitLevelSlot || std::abs (kit.values[s] - baseParams.values[s]) <= 0.0002f)
                continue;

            setSlotBit (m.lockBits, s, true);
            m.lockValues[s] = kit.values[s];
        }

        for (int t = 0; t < kNumTracks; ++t)
        {
            if (kit.machines[t] != baseParams.machines[t])
            {
                m.machineMask = (uint8_t) (m.machineMask | (1u << t));
                m.machines[t] = kit.machines[t];
            }
        }
    }
}

// Sets two knobs to the position that stands for 0 wherever the drum machine is the one in use.
// Only baseParams and the bank change; the host parameters are not written here.
void ZantoAudioProcessor::migrateDrumKnobs()
{
    const int drum = findMachine ("dp_bbox");

    if (drum < 0)
        return;

    for (int t = 0; t < kNumTracks; ++t)
    {
        for (int knob : { 2, 6 }) // REV and GATE
        {
            const int s = pageSlot (t, kPageSynth, knob);
            const auto* parameter = paramSlots[(size_t) s].parameter;
            const float off = parameter != nullptr ? parameter->convertTo0to1 (0.0f) : 0.0f;

            if (baseParams.machines[t] == drum)
                baseParams.values[s] = off;

            for (auto& m : patternBank)
            {
                // The machine that counts is the pattern's own if it overrides the track, else the
                // base one.
                const int machine = overridesMachine (m, t) ? m.machines[t] : baseParams.machines[t];

                if (machine == drum && isSlotLocked (m, s))
                    m.lockValues[s] = off;
            }
        }
    }
}

// Rewrites hold values onto a scale of 14 equal zones. It must run only once on a state: a
// converted position would otherwise be read as an old value and converted again.
void ZantoAudioProcessor::migrateHoldKnobs (bool hasHoldSteps)
{
    static constexpr int kHoldSteps[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 32, 64 };
    const float bpm = parameters.getRawParameterValue ("seq_bpm") != nullptr
                        ? parameters.getRawParameterValue ("seq_bpm")->load() : 120.0f;
    // A sixteenth note in seconds, 0.125 at 120 bpm. The floor of 20 bpm keeps a zero tempo from
    // dividing by zero.
    const double step = 60.0 / std::max ((double) bpm, 20.0) * 0.25;

    const auto convert = [&] (float x) -> float
    {
        // Written as a negated comparison so that a NaN also ends up at 127.
        if (! (x < 127.0f))
            return 127.0f;

        // Older values are either step counts already or an exponential time from 0.5 ms to 10 s.
        // At 120 bpm, position 64 is about 0.0735 s or 0.59 steps, which rounds to 1.
        const double old = hasHoldSteps ? (double) x : 0.0005 * std::pow (20000.0, x / 127.0) / step;
        const double d = std::round (old); // halves away from zero

        if (d > 96.0 || d < 0.0)
            return 127.0f;

        int best = 0;

        // The strict comparison gives a tie to the shorter length: 10 lies as far from 8 as from
        // 12 and becomes 8.
        for (int c = 1; c < (int) std::size (kHoldSteps); ++c)
            if (std::abs (kHoldSteps[c] - d) < std::abs (kHoldSteps[best] - d))
                best = c;

        // Aims at the middle of a zone, so small rounding cannot move it to a neighbour. Index 8
        // gives 8.5 * 127 / 14, about 77.1.
        return best == 0 ? 0.0f : (float) ((best + 0.5) * 127.0 / 14.0);
    };

    for (int t = 0; t < kNumTracks; ++t)
    {
        const int s = pageSlot (t, kPageAmp, 1);

        if (auto* parameter = parameters.getParameter (paramIdHold (t)))
        {
            const float v = juce::jlimit (0.0f, 1.0f, convert (parameter->getValue() * 127.0f) / 127.0f);
            parameter->setValueNotifyingHost (v);
            baseParams.values[s] = v;
        }

        for (auto& m : patternBank)
        {
            if (isSlotLocked (m, s))
                m.lockValues[s] = convert (m.lockValues[s] * 127.0f) / 127.0f;

            for (auto& pas : m.tracks[t].steps)
                for (int k = 0; k < clampedLockCount (pas); ++k)
                    if (pas.locks[k].target == 9)
                        pas.locks[k].value = convert (pas.locks[k].value * 127.0f) / 127.0f;
        }
    }
}

// Gives each step lock without a reference the knob position that lies under it. The base sound
// and the pattern locks must be final before this runs, because the result is computed from them
// and an existing reference is not refreshed.
void ZantoAudioProcessor::fillLockRefValues()
{
    for (auto& m : patternBank)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            for (auto& pas : m.tracks[t].steps)
            {
                for (int k = 0; k < clampedLockCount (pas); ++k)
                {
                    auto& lock = pas.locks[k];

                    if (lock.ref != kLockNoRef || lock.target >= kPageSlotsPerTrack)
                        continue;

                    // A step lock's target counts from the start of its own track, hence the
                    // offset.
                    const int s = t * kPageSlotsPerTrack + lock.target;
                    lock.ref = positionOf (isSlotLocked (m, s) ? m.lockValues[s] : baseParams.values[s]);
                }
            }
        }
    }
}

} // namespace zanto
