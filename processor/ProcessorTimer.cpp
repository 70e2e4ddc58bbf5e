#include "ZantoAudioProcessor.h"

#include "engine/machines/MachineRegistry.h"

namespace zanto
{

// The housekeeping the audio thread must not do, in this order: machines
// (and the pattern copies the audio thread gave back), then the pattern
// selection, then the live recorder, then learned controls, song and chain
// steps, link polling and, last, the undo checkpoint. The pattern bank,
// MIDI learn, song, links and undo bring their own steps into this order.
void ZantoAudioProcessor::timerCallback()
{
    updateTrackMachines();
    updatePatternSelection();
    recordLiveEvents();
    applyLearnedControls();
    advanceSong();
    advanceChain();
    pollLinks();
    checkpointUndo (juce::Time::getMillisecondCounterHiRes());
}

//==============================================================================
void ZantoAudioProcessor::updateTrackMachines()
{
    for (auto& chain : mixer.chains)
        chain.freeRetiredMachine();

    sequencer.freeRetired();

    // A pattern switch still under way holds the machines back until it
    // ends: its machine parameters change with it.
    if (! endTemporaryPattern (false) && sequencer.switchCounter.load() != temporaryCounterMark)
        return;

    applyQueuedPatternSwitch();

    if (queuedPatternIndex >= 0)
        return;

    const double rate = sampleRate.load();
    const int block = blockSize.load();

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto i = (size_t) t;
        const auto* raw = machineRaw[i];
        const float value = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
        const int choice = value > -1.0f && value < 1.0e6f ? (int) value : 0;
        machineChoice[i].store (choice);

        // A user or host change of the machine resets its knobs. Code that
        // sets a machine together with its knob values sets
        // lastMachineChoice itself, so its values survive.
        if (choice != lastMachineChoice[i])
        {
            lastMachineChoice[i] = choice;
            applyMachineDefaults (t, choice);
        }

        const int index = usableMachineIndex (choice);
        auto& chain = mixer.chains[i];
        const bool bankChanged = index == drumMachineIndex && appliedBankNames[i] != trackBankNames[i];

        if (index == chain.machineIndex.load() && ! bankChanged)
            continue;

        // A hand-over still under way: the next tick tries again.
        if (! chain.canPostMachine())
            continue;

        auto machine = createTrackMachine (t, index);
        machine->prepare (rate, block);
        chain.postMachine (std::move (machine), index);
    }
}

void ZantoAudioProcessor::applyMachineDefaults (int track, int choice)
{
    const int t = juce::jlimit (0, kNumTracks - 1, track);

    for (int k = 0; k < kKnobsPerPage; ++k)
        if (auto* parameter = paramSlots[(size_t) pageSlot (t, kPageSynth, k)].parameter)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (machineParamDefault (choice, k)));
}

//==============================================================================
// The recorded events are an edit of the latest pattern, committed like every
// other edit: a pattern switch that crosses the commit gets them again on the
// pattern that plays now, never a copy of the outgoing pattern in its place.
// They are gathered first so that they can be made more than once, each time
// from the record states they started from.
void ZantoAudioProcessor::recordLiveEvents()
{
    std::array<LiveRecordEvent, kLiveRecordFifoSize> batch;
    int count = 0;

    for (;;)
    {
        bool got = false;

        {
            const auto scope = liveRecordFifo.read (1);

            if (scope.blockSize1 + scope.blockSize2 > 0)
            {
                const auto& event = liveRecordEvents[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
                got = true;

                if (event.track >= 0 && event.track < kNumTracks)
                    batch[(size_t) count++] = event;
            }
        }

        // The audio thread may go on filling the FIFO while it is read.
        if (count == kLiveRecordFifoSize || (! got && count > 0))
        {
            commitRecordedEvents (batch.data(), count);
            count = 0;
        }

        if (! got)
            break;
    }

    closeRecordedLocks (juce::Time::getMillisecondCounter());
}

void ZantoAudioProcessor::commitRecordedEvents (const LiveRecordEvent* events, int count)
{
    const auto statesBefore = recordState;

    // A trial on the latest pattern tells whether there is anything to
    // publish: notes played while stopped or past a track's end are not.
    auto& work = *workingCopy;
    sequencer.snapshot (work);

    if (! applyRecordedEvents (work, events, count))
        return;

    struct Recording
    {
        ZantoAudioProcessor& processor;
        const std::array<RecordState, kNumTracks>& statesBefore;
        const LiveRecordEvent* events;
        int count;
    };

    Recording recording { *this, statesBefore, events, count };

    commitPatternEdit ([] (void* context, Motif& copy)
    {
        auto& r = *static_cast<Recording*> (context);
        r.processor.recordState = r.statesBefore;
        r.processor.applyRecordedEvents (copy, r.events, r.count);
    }, &recording);

    // The recording counts as an edit for undo.
    markEdited (-1.0);
}

bool ZantoAudioProcessor::applyRecordedEvents (Motif& work, const LiveRecordEvent* events, int count)
{
    bool changed = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& event = events[i];
        auto& piste = work.tracks[(size_t) event.track];
        const int length = clampedLength (piste);

        // Played while stopped, or beyond the track's end.
        if (event.step < 0 || event.step >= length)
            continue;

        auto& pas = piste.steps[(size_t) event.step];
        auto& state = recordState[(size_t) event.track];

        if (event.isLock != 0)
        {
            // The lock follows its control until it has rested long enough.
            setStepLock (pas, (uint8_t) juce::jlimit (0, kStepLockTargets - 1, event.lockTarget),
                         kLockRecordingRef, juce::jlimit (0.0f, 1.0f, event.lockValue));
            recordingLocks = true;
            changed = true;
        }
        else if (event.release == 0)
        {
            // A recorded note replaces the whole step, locks included, and
            // stays open (length 0) until its release.
            initPas (&pas, 1);
            pas.trig = true;
            pas.note = (uint8_t) juce::jlimit (0, 127, event.note);
            pas.length = 0;
            pas.velocity = juce::jlimit (0.0f, 1.0f, event.velocity);
            state.open = true;
            state.step = event.step;
            changed = true;
        }
        else
        {
            if (state.open && state.step >= 0 && state.step < kStepsPerPiste)
            {
                auto& start = piste.steps[(size_t) state.step];

                if (start.trig && start.note == event.note)
                {
                    const int steps = ((event.step - state.step) % length + length) % length;
                    start.length = (uint8_t) juce::jlimit (1, kStepsPerPiste, steps == 0 ? 1 : steps);
                    changed = true;
                }
            }

            state.open = false;
        }
    }

    return changed;
}

void ZantoAudioProcessor::closeRecordedLocks (juce::uint32 nowMs)
{
    const int pattern = currentPattern.load();

    if (! recordingLocks && pattern == lastPatternSeen)
        return;

    lastPatternSeen = pattern;

    auto& work = *workingCopy;
    sequencer.snapshot (work);

    const bool recording = lockRecording.load();
    bool stillRecording = false;
    bool ready = false;

    for (int t = 0; t < kNumTracks; ++t)
    {
        for (const auto& pas : work.tracks[(size_t) t].steps)
        {
            for (int k = 0; k < clampedLockCount (pas); ++k)
            {
                const auto& lock = pas.locks[k];

                if (lock.ref != kLockRecordingRef)
                    continue;

                const int target = juce::jlimit (0, kPageSlotsPerTrack - 1, (int) lock.target);

                // Unsigned difference: the millisecond counter wraps.
                if (recording && nowMs - touchTime[t][target] < kLockSettleMs)
                    stillRecording = true;
                else
                    ready = true;
            }
        }
    }

    recordingLocks = stillRecording;

    if (ready)
        editCloseRecordedLocks (recording, nowMs);
}

//==============================================================================
void ZantoAudioProcessor::setLockRecording (bool on)
{
    lockRecording.store (on);

    if (on)
        sequencer.recordFlag.store (true);
    else
        for (auto& mask : touchedMask)
            mask.store (0);
}

void ZantoAudioProcessor::noteControlTouched (int track, int parameter)
{
    if (! lockRecording.load() || track < 0 || track >= kNumTracks || parameter < 0 || parameter >= kPageSlotsPerTrack)
        return;

    touchedMask[(size_t) track].fetch_or (uint64_t (1) << parameter);
    touchTime[track][parameter] = juce::Time::getMillisecondCounter();
}

} // namespace zanto
