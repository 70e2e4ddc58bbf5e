/*
 * Changes the steps, locks, mutes, arp settings and machine choice of a pattern. An edit method
 * prepares its arguments, wraps the change in a lambda and passes it through runPatternEdit and
 * commitPatternEdit to the sequencer, which applies it to a copy. The facade operations at the end
 * sit on top of these: several first take a snapshot, so that a refused or pointless request
 * publishes nothing. transposeTrackAllPatterns instead walks the bank and stores the patterns it
 * changed. Touch times link two of the methods: applyAllTracksOffset writes them, and
 * editCloseRecordedLocks reads them to decide when a recorded lock is finished.
 */
#include "ZantoAudioProcessor.h"

#include "engine/TrackSlotValues.h"
#include "engine/machines/MachineRegistry.h"

#include <cmath>
#include <memory>
#include <type_traits>

namespace zanto
{

// The copy-on-write protocol: the newest pattern (the copy published but not
// yet taken, else the playing one) is copied straight into a fresh heap
// Motif, changed there and published with no switch or release request.
// Because the copy starts from the newest published one, consecutive edits
// compose even before the audio thread has taken the earlier ones. A copy is
// published even when the change turned out to be empty.
//
// A queued or deferred switch can be taken by the audio thread between the
// snapshot and the publish; the sequencer then makes the edit again on the
// pattern that plays, starting from the incoming pattern's bank entry when
// the outgoing content already plays in its place (it had no edits yet).
void ZantoAudioProcessor::commitPatternEdit (PatternChange change, void* context)
{
    // The change can run a second time on a different Motif, so a callable must work only from its
    // captured inputs and the copy it is handed, and must not consume or alter what it captured.
    sequencer.publishEdit ([change, context] (Motif& copy) { change (context, copy); }, [this]() -> const Motif*
    {
        // A queued pattern comes before a running temporary one: with queuedPatternIndex 2 and
        // temporaryTo 5 the bank entry is 2. With neither, incoming is -1 and the null result
        // tells the sequencer that there is no bank entry to start from.
        const int incoming = queuedPatternIndex >= 0 ? queuedPatternIndex : (temporaryActive ? temporaryTo : -1);
        return incoming >= 0 && incoming < kMotifBankSize ? &patternBank[incoming] : nullptr;
    });
}

// Erases the type of the callable: its address travels as a void pointer and the captureless
// lambda casts it back to the same type. The callable is not copied and many edits capture by
// reference, so it and its captures must stay alive for as long as the sequencer may call it.
template <typename Change>
void ZantoAudioProcessor::runPatternEdit (Change&& change)
{
    using Callable = std::remove_reference_t<Change>;
    commitPatternEdit ([] (void* c, Motif& copy) { (*static_cast<Callable*> (c)) (copy); },
                       const_cast<void*> (static_cast<const void*> (std::addressof (change))));
}

namespace
{
// A track out of range is moved to the nearest one, not refused: -1 edits track 0. The edits index
// the track arrays with the result without a further test.
int clampTrack (int track) noexcept { return juce::jlimit (0, kNumTracks - 1, track); }

// Half open: end is one past the last step, so first equal to end means no steps.
struct StepRange
{
    int first, end;
};

StepRange clampRange (int first, int end) noexcept
{
    // The end is limited from below by the already limited start, so a reversed range becomes
    // empty and never negative: (10, 4) gives 10 to 10.
    const int f = juce::jlimit (0, kStepsPerPiste, first);
    return { f, juce::jlimit (f, kStepsPerPiste, end) };
}

// The bit must lie between 0 and 63, since a wider shift of a 64-bit value is undefined.
bool inMask (uint64_t mask, int bit) noexcept { return ((mask >> bit) & 1u) != 0; }

// An exact half goes to the even neighbour, as the default rounding mode does.
int roundHalfEven (float x) noexcept { return (int) std::nearbyint (x); }
} // namespace

//==============================================================================
int ZantoAudioProcessor::presentReferencePosition (int track, int target) const noexcept
{
    // Gives the present knob position of a track target on the 0 to 127 scale in which lock
    // references are stored. An index out of range reads as 0.
    if (track < 0 || track >= kNumTracks || target < 0 || target >= kPageSlotsPerTrack)
        return 0;

    const auto* raw = mixer.chains[(size_t) track].params.slots[(size_t) target];
    const float v = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    // A normalised 0.5 gives 63.5 and becomes 64, while 64.5 would also become 64. The finite test
    // comes before the rounding because converting a NaN to int is undefined.
    const float x = normaliseTrackParam (target, v) * 127.0f;
    return juce::jlimit (0, 127, std::isfinite (x) ? roundHalfEven (x) : 0);
}

//==============================================================================
void ZantoAudioProcessor::editClearPatternLocks()
{
    // Clears the locks held by the pattern itself, for parameter slots and machines. Locks stored
    // in the steps are left as they are. Flags and values go together, so an unlocked slot holds
    // zero.
    runPatternEdit ([] (Motif& m)
    {
        std::fill (std::begin (m.lockBits), std::end (m.lockBits), uint64_t (0));
        std::fill (std::begin (m.lockValues), std::end (m.lockValues), 0.0f);
        m.machineMask = 0;
        std::fill (std::begin (m.machines), std::end (m.machines), uint8_t (0));
    });
}

void ZantoAudioProcessor::editSetTranspose (int track, bool perTrack, int value)
{
    const int t = clampTrack (track);
    // The limit also keeps the value within int8_t before the cast.
    const auto v = (int8_t) juce::jlimit (-36, 36, value);

    runPatternEdit ([=] (Motif& m)
    {
        // For a transpose of the whole pattern the track argument has no effect.
        if (perTrack)
            m.tracks[t].transpose = v;
        else
            m.transpose = v;
    });
}

void ZantoAudioProcessor::editSetTransposeKnob (int track, int knob, int value)
{
    // Knob 0 sets the transpose of the track, every other knob that of the pattern.
    editSetTranspose (track, knob == 0, value);
}

void ZantoAudioProcessor::editExtendTracks (int stepCount)
{
    const int n = juce::jlimit (1, kStepsPerPiste, stepCount);

    runPatternEdit ([=] (Motif& m)
    {
        for (auto& piste : m.tracks)
        {
            // Tracks that are already long enough keep both their length and their steps.
            if (piste.length >= n)
                continue;

            // A one-bar pattern repeats bar by bar; the rest of a partly used
            // bar keeps what it holds.
            const int from = (std::max (1, (int) piste.length) + 15) / 16 * 16;

            // Going upwards lets later bars copy bars filled a moment ago. From length 16 to 64,
            // steps 16 to 63 all repeat the first bar. From length 20 to 48, the start rounds up
            // to 32: steps 20 to 31 stay as they are and steps 32 to 47 copy 16 to 31. The start
            // is never below 16, so i - 16 cannot be negative.
            for (int i = std::max (16, from); i < n; ++i)
                piste.steps[i] = piste.steps[i - 16];

            piste.length = n;
        }
    });
}

void ZantoAudioProcessor::editShortenTracks (int stepCount)
{
    const int n = juce::jlimit (1, kStepsPerPiste, stepCount);

    runPatternEdit ([=] (Motif& m)
    {
        // Only the length drops. The steps behind it keep their content, and a later extension
        // within the same bar brings them back.
        for (auto& piste : m.tracks)
            if (piste.length > n)
                piste.length = n;
    });
}

void ZantoAudioProcessor::editClearSteps (int track, int first, int end)
{
    const int t = clampTrack (track);
    const auto r = clampRange (first, end);

    runPatternEdit ([=] (Motif& m)
    {
        // An empty range may start at kStepsPerPiste, one past the last step, so it must not reach
        // the indexing.
        if (r.end > r.first)
            initPas (&m.tracks[t].steps[r.first], r.end - r.first);
    });
}

void ZantoAudioProcessor::editResetNotes (int track, int first, int end)
{
    const int t = clampTrack (track);
    const auto r = clampRange (first, end);

    runPatternEdit ([=] (Motif& m)
    {
        // Only the note changes, on triggered and silent steps alike; locks and triggers stay.
        for (int i = r.first; i < r.end; ++i)
            m.tracks[t].steps[i].note = 60;
    });
}

void ZantoAudioProcessor::editSetNotes (int track, int first, int end, const std::vector<int>& notes)
{
    const int t = clampTrack (track);
    const auto r = clampRange (first, end);

    runPatternEdit ([&] (Motif& m)
    {
        for (int i = r.first; i < r.end; ++i)
        {
            // The list is counted from the limited start, so notes[0] lands on the first step
            // really edited. Steps beyond the end of the list get note 0.
            const auto k = (size_t) (i - r.first);
            m.tracks[t].steps[i].note = (uint8_t) (k < notes.size() ? juce::jlimit (0, 127, notes[k]) : 0);
        }
    });
}

void ZantoAudioProcessor::editSetSteps (int track, int first, int end, const std::vector<int>& triples)
{
    const int t = clampTrack (track);
    const auto r = clampRange (first, end);

    runPatternEdit ([&] (Motif& m)
    {
        // A list that is too short reads as zeros, which leaves the remaining steps of the range
        // without a trigger.
        const auto entry = [&] (size_t i) { return i < triples.size() ? triples[i] : 0; };

        for (int i = r.first; i < r.end; ++i)
        {
            // Three entries per step, in the order trigger, note, length: the third step of the
            // range reads entries 6, 7 and 8.
            const auto k = (size_t) (i - r.first) * 3;
            auto& pas = m.tracks[t].steps[i];
            pas.trig = entry (k) != 0;
            pas.note = (uint8_t) juce::jlimit (0, 127, entry (k + 1));
            pas.length = (uint8_t) entry (k + 2);
            // The amp, filter and LFO triggers follow the step trigger. Fields not assigned here,
            // such as the locks, keep what they hold.
            pas.trigAmp = pas.trigFilter = pas.trigLfo = pas.trig;
            pas.mute = false;
        }
    });
}

void ZantoAudioProcessor::editRotateTrack (int track, int amount)
{
    const int t = clampTrack (track);

    runPatternEdit ([=] (Motif& m)
    {
        auto& piste = m.tracks[t];
        const int length = clampedLength (piste);
        // Brings a negative or large amount into 0 to length - 1: with length 16, an amount of -3
        // gives 13, and 13 places later is the same as 3 earlier. This needs clampedLength to
        // return at least 1. Steps beyond the length do not take part.
        const int c = ((amount % length) + length) % length;

        // Every step moves c places later, wrapping at the length.
        if (c != 0)
            std::rotate (piste.steps, piste.steps + (length - c), piste.steps + length);
    });
}

void ZantoAudioProcessor::editTransposeTrack (int track, int semitones)
{
    const int t = clampTrack (track);

    // Only triggered steps within the length move; the notes of silent steps stay, matching the
    // steps that transposeTrack tests.
    runPatternEdit ([=] (Motif& m)
    {
        auto& piste = m.tracks[t];

        // The facade tested the range first.
        for (int i = 0; i < clampedLength (piste); ++i)
            if (piste.steps[i].trig)
                piste.steps[i].note = (uint8_t) (piste.steps[i].note + semitones);
    });
}

void ZantoAudioProcessor::editSetMuteBits (uint8_t mask, bool on)
{
    runPatternEdit ([=] (Motif& m)
    {
        // Bits outside the mask are kept. The casts are needed because the operators promote
        // uint8_t to int.
        m.mutes = on ? (uint8_t) (m.mutes | mask) : (uint8_t) (m.mutes & ~mask);
    });
}

void ZantoAudioProcessor::editSetArpSetting (int track, int setting, int choice)
{
    const int t = clampTrack (track);
    const int v = choice;

    runPatternEdit ([=] (Motif& m)
    {
        auto& p = m.tracks[t];

        switch (setting)
        {
            // Speed, mode and length are stored one above the choice, so choice 0 is stored as 1.
            case 0: p.arpSpeed = (uint8_t) (v + 1); break;
            case 1:
                p.arpMode = (uint8_t) (v + 1);
                // arpActiveMode is 0 while the arp is off. A new mode is copied there only while
                // it is on, so choosing a mode does not start the arp.
                if (p.arpActiveMode != 0)
                    p.arpActiveMode = (uint8_t) (v + 1);
                break;
            case 2: p.arpOrder = (uint8_t) v; break;
            // Spreads choices 0 to 3 over the range 0 to 127, rounding up: they give 0, 43, 85 and
            // 127.
            case 3: p.arpRange = (uint8_t) ((v * 127 + 2) / 3); break;
            case 4: p.arpJump = (uint8_t) v; break;
            case 5: p.arpLength = (uint8_t) (v + 1); break;
            case 6:
                // The choice is a set of three bits: 5 switches the amp and LFO triggers on and
                // the filter trigger off.
                p.arpTrigAmp = (v & 1) != 0;
                p.arpTrigFilter = (v & 2) != 0;
                p.arpTrigLfo = (v & 4) != 0;
                break;
            // With no mode stored, 1 is used, because a 0 here would mean off.
            case 7: p.arpActiveMode = v != 0 ? (uint8_t) (p.arpMode != 0 ? p.arpMode : 1) : (uint8_t) 0; break;
            default: break;
        }
    });
}

void ZantoAudioProcessor::editToggleArp (int track)
{
    const int t = clampTrack (track);

    runPatternEdit ([=] (Motif& m)
    {
        auto& p = m.tracks[t];
        // Switching off leaves arpMode alone, so switching on again finds the mode there.
        p.arpActiveMode = p.arpActiveMode != 0 ? (uint8_t) 0 : p.arpMode;
    });
}

void ZantoAudioProcessor::editReplacePattern (const Motif& pattern)
{
    // Copies the raw bytes of the whole pattern, so Motif must stay trivially copyable: a member
    // that owns memory would break this and editRestorePattern.
    runPatternEdit ([&] (Motif& m) { std::memcpy (&m, &pattern, sizeof (Motif)); });
}

void ZantoAudioProcessor::editRestorePattern (const Motif& pattern)
{
    runPatternEdit ([&] (Motif& m) { std::memcpy (&m, &pattern, sizeof (Motif)); });
}

void ZantoAudioProcessor::editSetLockOnSteps (int track, uint64_t stepMask, int target, float value, int ref)
{
    const int t = clampTrack (track);
    const auto v = juce::jlimit (0.0f, 1.0f, value);

    // Sets the same value and reference on every step in the mask; bit 0 stands for step 0.
    runPatternEdit ([=] (Motif& m)
    {
        for (int i = 0; i < kStepsPerPiste; ++i)
            if (inMask (stepMask, i))
                setStepLock (m.tracks[t].steps[i], (uint8_t) target, (uint8_t) ref, v);
    });
}

void ZantoAudioProcessor::editLockMachinePage (int track, uint64_t stepMask, const std::array<bool, 8>& enabled,
                                               const std::array<float, 8>& values)
{
    const int t = clampTrack (track);
    std::array<uint8_t, 8> refs {};

    // The references are read once, before the edit, so all steps of the mask share them even if a
    // knob moves meanwhile or the change runs again.
    for (int k = 0; k < 8; ++k)
        refs[(size_t) k] = (uint8_t) presentReferencePosition (t, k);

    runPatternEdit ([&] (Motif& m)
    {
        for (int i = 0; i < kStepsPerPiste; ++i)
            if (inMask (stepMask, i))
                for (int k = 0; k < 8; ++k)
                    if (enabled[(size_t) k])
                        setStepLock (m.tracks[t].steps[i], (uint8_t) k, refs[(size_t) k], values[(size_t) k]);
    });
}

void ZantoAudioProcessor::editLockSoundPages (int track, uint64_t stepMask, const std::array<bool, 24>& enabled,
                                              const std::array<float, 24>& values)
{
    const int t = clampTrack (track);
    std::array<uint8_t, 24> refs {};

    // The 24 entries belong to targets 8 to 31, right behind the eight machine targets.
    for (int j = 0; j < 24; ++j)
        refs[(size_t) j] = (uint8_t) presentReferencePosition (t, 8 + j);

    runPatternEdit ([&] (Motif& m)
    {
        for (int i = 0; i < kStepsPerPiste; ++i)
            if (inMask (stepMask, i))
                for (int j = 0; j < 24; ++j)
                    if (enabled[(size_t) j])
                        setStepLock (m.tracks[t].steps[i], (uint8_t) (8 + j), refs[(size_t) j], values[(size_t) j]);
    });
}

void ZantoAudioProcessor::editClearMachineStepLocks (int track, uint64_t stepMask, int machine)
{
    const int t = clampTrack (track);
    const auto& info = machineInfo (machine);
    // Worked out before the edit. The index k serves both as the place in the machine's parameter
    // list and as the lock target.
    bool keep[8] {};

    // TUNE is a setting of the sound, not something a random pass locked.
    for (int k = 0; k < 8; ++k)
        keep[k] = info.params[(size_t) k].id == "tune";

    runPatternEdit ([&] (Motif& m)
    {
        for (int i = 0; i < kStepsPerPiste; ++i)
            if (inMask (stepMask, i))
                for (int k = 0; k < 8; ++k)
                    if (! keep[k])
                        removeStepLock (m.tracks[t].steps[i], (uint8_t) k);
    });
}

void ZantoAudioProcessor::editClearSoundStepLocks (int track, uint64_t stepMask)
{
    const int t = clampTrack (track);

    runPatternEdit ([=] (Motif& m)
    {
        // Targets 8 to 31 are the ones editLockSoundPages writes; the machine locks on 0 to 7
        // stay.
        for (int i = 0; i < kStepsPerPiste; ++i)
            if (inMask (stepMask, i))
                for (int target = 8; target < 32; ++target)
                    removeStepLock (m.tracks[t].steps[i], (uint8_t) target);
    });
}

void ZantoAudioProcessor::editOffsetLocks (const Motif& source, int trackMask, int target, float offset)
{
    runPatternEdit ([&] (Motif& m)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            if (! inMask ((uint64_t) trackMask, t))
                continue;

            for (int i = 0; i < kStepsPerPiste; ++i)
            {
                // The lock is read from source but written to the copy, so the result does not
                // depend on what the copy holds. With 0.5 in source, an offset of 0.1 followed by
                // 0.2 from the same source ends at 0.7, not 0.8, and running the change twice does
                // no harm.
                const auto* lock = findStepLock (source.tracks[t].steps[i], (uint8_t) target);

                // A lock with a reference follows its knob already.
                if (lock != nullptr && ! hasLockReference (lock->ref))
                    setStepLock (m.tracks[t].steps[i], (uint8_t) target, kLockNoRef,
                                 juce::jlimit (0.0f, 1.0f, lock->value + offset));
            }
        }
    });
}

void ZantoAudioProcessor::editCloseRecordedLocks (bool recording, juce::uint32 nowMs)
{
    // A lock marked kLockRecordingRef is still being recorded. It gets its final reference, the
    // present knob position, once recording is off or its knob has rested for at least
    // kLockSettleMs.
    runPatternEdit ([&] (Motif& m)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            for (auto& pas : m.tracks[t].steps)
            {
                for (int k = 0; k < clampedLockCount (pas); ++k)
                {
                    auto& lock = pas.locks[k];

                    if (lock.ref != kLockRecordingRef)
                        continue;

                    // Limited because the target stored in the lock is used as an index into
                    // touchTime.
                    const int target = juce::jlimit (0, kPageSlotsPerTrack - 1, (int) lock.target);

                    // Unsigned difference: the millisecond counter wraps.
                    if (! recording || nowMs - touchTime[t][target] > kLockSettleMs - 1)
                        lock.ref = (uint8_t) presentReferencePosition (t, target);
                }
            }
        }
    });
}

void ZantoAudioProcessor::editSetParamLock (int slot, float value)
{
    runPatternEdit ([=] (Motif& m)
    {
        // The kit level slot cannot be locked. The test stands inside the change, so a refused
        // slot still publishes an unchanged copy.
        if (slot == kKitLevelSlot || slot < 0 || slot >= kMotifLockSlots)
            return;

        setSlotBit (m.lockBits, slot, true);
        m.lockValues[slot] = value;
    });
}

void ZantoAudioProcessor::editClearParamLock (int slot)
{
    runPatternEdit ([=] (Motif& m)
    {
        // Unlike in editSetParamLock, the kit level slot is accepted here. The value returns to 0
        // together with its flag.
        if (slot < 0 || slot >= kMotifLockSlots)
            return;

        setSlotBit (m.lockBits, slot, false);
        m.lockValues[slot] = 0.0f;
    });
}

void ZantoAudioProcessor::editSetMachineLock (int track, int choice, int firstSlot, const std::array<float, 8>& values)
{
    const int t = clampTrack (track);

    runPatternEdit ([&] (Motif& m)
    {
        // One bit per track tells whether the machine is locked; the entry in machines counts only
        // together with it.
        m.machineMask = (uint8_t) (m.machineMask | (1u << t));
        m.machines[t] = (uint8_t) juce::jlimit (0, 255, choice);

        // Knob slots the pattern locks already keep their value.
        for (int k = 0; k < 8; ++k)
        {
            const int s = firstSlot + k;

            if (s != kKitLevelSlot && s >= 0 && s < kMotifLockSlots && ! isSlotLocked (m, s))
            {
                setSlotBit (m.lockBits, s, true);
                m.lockValues[s] = values[(size_t) k];
            }
        }
    });
}

void ZantoAudioProcessor::editClearMachineLock (int track, int firstSlot)
{
    const int t = clampTrack (track);

    runPatternEdit ([=] (Motif& m)
    {
        // Releases the machine and its eight knob slots. Locks on those slots that existed before
        // the machine was locked go too, since nothing records who set them.
        m.machineMask = (uint8_t) (m.machineMask & ~(1u << t));
        m.machines[t] = 0;

        for (int s = firstSlot; s < firstSlot + 8; ++s)
        {
            if (s < 0 || s >= kMotifLockSlots)
                continue;

            setSlotBit (m.lockBits, s, false);
            m.lockValues[s] = 0.0f;
        }
    });
}

//==============================================================================
// Facade operations.

void ZantoAudioProcessor::setTrackMute (int track, bool on)
{
    if (track < 0 || track >= kNumTracks)
        return;

    // The mixer's flag is set first and in any case; the pattern is edited only when its own mute
    // bit differs, which avoids publishing an identical copy.
    mixer.trackMuted[(size_t) track].exchange (on ? 1 : 0);

    auto snap = makeMotif();
    sequencer.snapshot (*snap);

    if ((((snap->mutes >> track) & 1u) != 0) != on)
        editSetMuteBits ((uint8_t) (1u << track), on);
}

void ZantoAudioProcessor::clearSteps (int track, int first, int count)
{
    const int f = juce::jlimit (0, kStepsPerPiste, first);
    // A negative count means up to the last step. Limiting the count before the addition keeps a
    // huge one from overflowing: first 8 with count 4 gives the end 12.
    const int end = count < 0 ? kStepsPerPiste : juce::jlimit (f, kStepsPerPiste, f + std::min (count, kStepsPerPiste));
    editClearSteps (track, f, end);
}

void ZantoAudioProcessor::rotateTrack (int track, int amount)
{
    // A zero amount would only publish an identical copy.
    if (amount != 0)
        editRotateTrack (clampTrack (track), amount);
}

bool ZantoAudioProcessor::transposeTrack (int track, int semitones)
{
    // All or nothing: the notes are tested on a snapshot first, and one note out of range refuses
    // the whole move. With +12, a triggered note 120 would become 132, so false is returned and no
    // edit is made. False also means that there was nothing to move.
    if (semitones == 0)
        return false;

    const int t = clampTrack (track);
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    const auto& piste = snap->tracks[t];
    bool anyTrig = false;

    for (int i = 0; i < clampedLength (piste); ++i)
    {
        if (! piste.steps[i].trig)
            continue;

        anyTrig = true;
        const int note = piste.steps[i].note + semitones;

        if (note < 0 || note > 127)
            return false;
    }

    if (! anyTrig)
        return false;

    editTransposeTrack (t, semitones);
    return true;
}

void ZantoAudioProcessor::extendPatternBars (int bars)
{
    // Here bars is the index of the last bar wanted: 0 gives 16 steps, 1 gives 32, and 3 or more
    // gives 64. A negative index counts as 0.
    editExtendTracks (bars >= 0 ? 16 * std::min (bars + 1, 4) : 16);
}

void ZantoAudioProcessor::shortenPatternBars (int bars)
{
    // Here bars is a count, not an index as in extendPatternBars: 1 gives 16 steps, 2 gives 32,
    // and 0 or less still leaves one bar.
    editShortenTracks (bars > 0 ? 16 * std::min (bars, 4) : 16);
}

juce::String ZantoAudioProcessor::transposeTrackAllPatterns (int track, int semitones)
{
    if (track < 0 || track >= kNumTracks || semitones == 0)
        return {};

    juce::String text = "T" + juce::String (track + 1) + " " + (semitones > 0 ? "+" : "") + juce::String (semitones);
    auto copy = makeMotif();

    const int machine = usableMachineIndex (machineChoice[(size_t) track].load());

    // Other machines get their notes moved in every pattern of the bank. In contrast to
    // transposeTrack, silent steps and steps beyond the length move too, and a note is held at the
    // limit: 120 with +12 becomes 127.
    if (machineInfo (machine).id != "dp_bbox")
    {
        for (int i = 0; i < kMotifBankSize; ++i)
        {
            getPatternCopy (*copy, i);
            bool changed = false;

            for (auto& pas : copy->tracks[track].steps)
            {
                const auto note = (uint8_t) juce::jlimit (0, 127, pas.note + semitones);
                changed = changed || note != pas.note;
                pas.note = note;
            }

            if (changed)
                storePattern (i, *copy);
        }

        return text + " ALL PATT";
    }

    // A drum track plays its notes as sounds: its pitch knob moves instead.
    const int shift = juce::roundToInt (semitones * 64.0 / 24.0);
    // Works on the 0 to 127 knob scale, where 24 semitones are 64 positions: +12 moves by 32 and
    // +1 by 3. A value of 0.5 lies at 63.5, is rounded to 64 and with +12 ends at 96, about 0.756.
    const auto shifted = [shift] (float x)
    {
        const double position = std::round ((double) x * 127.0) + shift; // halves away from zero
        return juce::jlimit (0.0f, 1.0f, (float) (position / 127.0));
    };

    const int slot = pageSlot (track, kPageSynth, 0);
    auto* parameter = paramSlots[(size_t) slot].parameter;
    float newValue = 0.0f;

    if (parameter != nullptr)
    {
        newValue = shifted (parameter->getValue());
        // The gesture calls frame the change so that the host can treat it as one knob movement.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (newValue);
        parameter->endChangeGesture();
    }

    const int current = currentPattern.load();
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    // When the newest pattern locks this slot, the base value is shifted from its own position, as
    // it can differ from the knob; otherwise it takes the knob's new value.
    baseParams.values[slot] = isSlotLocked (*snap, slot) ? shifted (baseParams.values[slot]) : newValue;

    for (int i = 0; i < kMotifBankSize; ++i)
    {
        getPatternCopy (*copy, i);
        bool changed = false;

        // The slot lock of the current pattern is left out here, but its step locks below are
        // shifted like those of the other patterns.
        if (i != current && isSlotLocked (*copy, slot))
        {
            copy->lockValues[slot] = shifted (copy->lockValues[slot]);
            changed = true;
        }

        for (auto& pas : copy->tracks[track].steps)
        {
            for (int k = 0; k < clampedLockCount (pas); ++k)
            {
                auto& lock = pas.locks[k];

                // Target 0 is the same first synth knob as the slot above. Locks with a reference
                // are left out because they follow the knob, and shifting them would count the
                // move twice.
                if (lock.target == 0 && ! hasLockReference (lock.ref))
                {
                    lock.value = shifted (lock.value);
                    changed = true;
                }
            }
        }

        if (changed)
            storePattern (i, *copy);
    }

    return text + " PTCH ALL";
}

void ZantoAudioProcessor::offsetLockedParam (const Motif& source, int target, int trackMask, float offset)
{
    // Looks for one lock that editOffsetLocks would change, using the same test. The first hit
    // starts a single edit for the whole mask and ends the search; going on would repeat that
    // edit. Without a hit nothing is published.
    for (int t = 0; t < kNumTracks; ++t)
    {
        if (! inMask ((uint64_t) trackMask, t))
            continue;

        for (const auto& pas : source.tracks[t].steps)
        {
            const auto* lock = findStepLock (pas, (uint8_t) target);

            if (lock != nullptr && ! hasLockReference (lock->ref))
            {
                editOffsetLocks (source, trackMask, target, offset);
                return;
            }
        }
    }
}

void ZantoAudioProcessor::applyAllTracksOffset (int knob, float delta)
{
    if (delta == 0.0f || knob < 0 || knob >= kKnobsPerPage)
        return;

    const int page = juce::jlimit (0, kNumKnobPages - 1, uiPage.load());
    const int track = clampTrack (uiTrack.load());
    // Numbers the knobs page after page, which is the numbering of the lock targets.
    const int target = knob + page * kKnobsPerPage;
    const int machine = usableMachineIndex (machineChoice[(size_t) track].load());
    // The mask starts with the selected track: its parameter is not moved here, but its locks take
    // the offset like those of the others.
    int mask = 1 << track;

    for (int i = 0; i < kNumTracks; ++i)
    {
        if (i == track)
            continue;

        // Machine knobs mean something else on another machine.
        if (page == kPageSynth && usableMachineIndex (machineChoice[(size_t) i].load()) != machine)
            continue;

        if (auto* parameter = parameters.getParameter (paramId (i, page, knob)))
        {
            // Each track stops at the end of its range, so 0.9 with a delta of 0.2 becomes 1.0 and
            // the distance to other tracks can shrink.
            parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValue() + delta));

            if (lockRecording.load() && target < kPageSlotsPerTrack)
            {
                // While locks are being recorded, a knob moved from here counts as touched, and
                // its time keeps editCloseRecordedLocks from closing the lock too early.
                touchedMask[(size_t) i].fetch_or (uint64_t (1) << target);
                touchTime[i][target] = juce::Time::getMillisecondCounter();
            }
        }

        mask |= 1 << i;
    }

    // A fresh snapshot per call makes successive deltas add up, because editOffsetLocks calculates
    // from the values in the source it is given.
    auto snap = makeMotif();
    sequencer.snapshot (*snap);
    offsetLockedParam (*snap, target, mask, delta);
}

} // namespace zanto
